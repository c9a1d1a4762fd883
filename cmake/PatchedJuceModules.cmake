# The framework code compiled into the plug-in carries a few fixes of ours. At configure time each
# module named here is copied from the system's JUCE into the build tree, the repository's patch
# cmake/patches/<module>.patch is applied to the copy, and the module's targets (as JUCE's package
# configuration defined them) are pointed at the copy's sources. Only sources are redirected: the
# patches change implementation files, never a header, so every target keeps seeing the same
# module headers from the system folder.

find_program(VDR_PATCH_EXECUTABLE patch REQUIRED)

set(VDR_PATCHED_JUCE_DIR "${CMAKE_BINARY_DIR}/juce_patched" CACHE INTERNAL "Patched copies of JUCE modules")

function(vdr_use_patched_juce_module module)
    set(system_dir "${JUCE_MODULES_DIR}")
    file(GLOB patch_files "${PROJECT_SOURCE_DIR}/cmake/patches/${module}.patch"
                          "${PROJECT_SOURCE_DIR}/cmake/patches/${module}-*.patch")
    list(SORT patch_files)
    if(NOT patch_files)
        message(FATAL_ERROR "No patch for JUCE module '${module}' in cmake/patches")
    endif()
    set(copy_dir "${VDR_PATCHED_JUCE_DIR}/${module}")
    set(stamp_file "${VDR_PATCHED_JUCE_DIR}/${module}.stamp")

    if(NOT EXISTS "${system_dir}/${module}")
        message(FATAL_ERROR "JUCE module '${module}' not found in '${system_dir}'")
    endif()

    # A fresh copy only when the patch or the system module changed: an untouched copy keeps its
    # file times, so configuring again does not rebuild what compiled it.
    set(patch_hash "")
    foreach(patch_file IN LISTS patch_files)
        file(SHA256 "${patch_file}" one_hash)
        string(APPEND patch_hash "${patch_file}:${one_hash};")
    endforeach()
    file(SHA256 "${system_dir}/${module}/${module}.h" header_hash)
    set(stamp "${system_dir};${patch_hash};${header_hash}")
    set(previous_stamp "")
    if(EXISTS "${stamp_file}")
        file(READ "${stamp_file}" previous_stamp)
    endif()

    if(NOT previous_stamp STREQUAL stamp OR NOT EXISTS "${copy_dir}")
        file(REMOVE_RECURSE "${copy_dir}")
        file(COPY "${system_dir}/${module}" DESTINATION "${VDR_PATCHED_JUCE_DIR}")
        foreach(patch_file IN LISTS patch_files)
            execute_process(
                COMMAND "${VDR_PATCH_EXECUTABLE}" --batch --forward --silent -p1 -d "${copy_dir}" -i "${patch_file}"
                RESULT_VARIABLE patch_result
                OUTPUT_VARIABLE patch_output
                ERROR_VARIABLE patch_output)
            if(NOT patch_result EQUAL 0)
                file(REMOVE_RECURSE "${copy_dir}")
                message(FATAL_ERROR "Could not apply ${patch_file} to JUCE's ${module}:\n${patch_output}")
            endif()
        endforeach()
        file(WRITE "${stamp_file}" "${stamp}")
        message(STATUS "Patched JUCE module ${module} in ${copy_dir}")
    endif()

    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch_files})

    # The module's own target and the ones JUCE derives from it (the plug-in client's per-format
    # wrappers and utilities).
    foreach(suffix "" _utils _VST3 _Standalone _LV2 _Unity _VST _AU _AUv3 _AAX _ARA)
        set(target "${module}${suffix}")
        if(NOT TARGET "${target}")
            continue()
        endif()
        get_target_property(sources "${target}" INTERFACE_SOURCES)
        if(sources)
            string(REPLACE "${system_dir}/${module}/" "${copy_dir}/" sources "${sources}")
            set_target_properties("${target}" PROPERTIES INTERFACE_SOURCES "${sources}")
        endif()
    endforeach()
endfunction()
