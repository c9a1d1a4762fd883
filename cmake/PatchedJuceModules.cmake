# Framework modules we ship with a fix: the system module is copied into the build tree at
# configure time, the patches under cmake/patches are applied to the copy, and the module's
# library compiles the copy's sources in place of the system ones. The module headers are not
# patched, so every other file keeps including the system headers.
#
# juce_gui_basics: on Linux every open window keeps a display-rate timer (60 to 100 wake-ups a
# second) running even while it has nothing to draw; the patch lets it fall to a one-second
# heartbeat until the next repaint request or vertical-blank listener.

function(vdr_use_patched_juce_module module patch)
    set(system_module "${JUCE_MODULES_DIR}/${module}")
    set(copy_parent "${CMAKE_BINARY_DIR}/juce_patched_modules")
    set(copy "${copy_parent}/${module}")

    file(REMOVE_RECURSE "${copy}")
    file(COPY "${system_module}" DESTINATION "${copy_parent}")
    execute_process(COMMAND patch --quiet --binary -p1 -d "${copy}" -i "${patch}"
                    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "Could not apply ${patch} to ${module}: ${output}")
    endif()

    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${system_module}/" "${copy}/")
    set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "${sources}")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}")
endfunction()

vdr_use_patched_juce_module(juce_gui_basics
    "${CMAKE_CURRENT_LIST_DIR}/patches/juce_gui_basics-idle-window-timer.patch")
