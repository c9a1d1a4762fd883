# Precompiled framework headers. Most of an object's compile time goes into parsing the JUCE
# module headers (and GoogleTest's in the tests), the same text for every object. Each group of
# targets compiled with the same settings (the library and its helper libraries, the tests, the
# tools, the benchmarks) precompiles them once and every object that reaches one of them through
# its includes starts from the result. Loading a precompiled header costs about two thirds of
# parsing it, so an object that includes none of the heavy headers compiles without it.
#
# With ccache, objects built with a precompiled header are cached only with the sloppiness set
# below; ccache hashes the precompiled header itself, so a second build reuses objects when the
# precompiled header also came from the cache.

option(VDR_PRECOMPILE_HEADERS "Precompile the framework headers most objects include" ON)

# The module header nearly every heavy object includes; it brings in the GUI, data-structure,
# event and core modules with it.
set(VDR_PRECOMPILED_FRAMEWORK <juce_audio_processors/juce_audio_processors.h>)

# Includes whose parsing costs about as much as loading the precompiled header or more.
set(VDR_HEAVY_INCLUDE_PATTERN
    "<(juce_audio_processors|juce_audio_utils|juce_gui_basics|juce_gui_extra|juce_audio_plugin_client|gtest|gmock|benchmark)/")

if(VDR_PRECOMPILE_HEADERS AND VDR_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${VDR_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros ${VDR_CCACHE})
endif()

# Sets <out> to TRUE when <file> includes a heavy header, directly or through files of ours found
# next to it or in <search_dirs>. Results are remembered for the whole configure run.
function(_vdr_reaches_heavy_header file search_dirs out)
    string(MAKE_C_IDENTIFIER "${file}" key)
    get_property(known GLOBAL PROPERTY VDR_HEAVY_${key} SET)
    if(known)
        get_property(result GLOBAL PROPERTY VDR_HEAVY_${key})
        set(${out} ${result} PARENT_SCOPE)
        return()
    endif()
    # Marked light while it is being read, so that include cycles end.
    set_property(GLOBAL PROPERTY VDR_HEAVY_${key} FALSE)
    set(result FALSE)
    get_filename_component(file_dir "${file}" DIRECTORY)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
        if(line MATCHES "${VDR_HEAVY_INCLUDE_PATTERN}")
            set(result TRUE)
            break()
        endif()
        if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            continue()
        endif()
        set(included "${CMAKE_MATCH_1}")
        foreach(dir IN ITEMS "${file_dir}" ${search_dirs})
            if(EXISTS "${dir}/${included}" AND NOT IS_DIRECTORY "${dir}/${included}")
                get_filename_component(path "${dir}/${included}" ABSOLUTE)
                _vdr_reaches_heavy_header("${path}" "${search_dirs}" heavy)
                if(heavy)
                    set(result TRUE)
                endif()
                break()
            endif()
        endforeach()
        if(result)
            break()
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY VDR_HEAVY_${key} ${result})
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Compiles the target's own light objects (and any source outside the project, such as the
# framework's module files) without the precompiled header.
function(_vdr_skip_light_sources target)
    set(search_dirs
        "${PROJECT_SOURCE_DIR}/source" "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/tools"
        "${PROJECT_SOURCE_DIR}/bench" "${PROJECT_SOURCE_DIR}")
    get_target_property(sources ${target} SOURCES)
    get_target_property(target_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(cpp|cc|cxx)$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${target_dir}")
        set(heavy FALSE)
        string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" inside)
        if(inside EQUAL 0)
            _vdr_reaches_heavy_header("${path}" "${search_dirs}" heavy)
        endif()
        if(NOT heavy)
            set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                                        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        endif()
    endforeach()
endfunction()

# Makes <target> the holder of a group's precompiled header: the framework headers plus the
# given extra headers (e.g. <gtest/gtest.h>).
function(vdr_precompile_headers target)
    if(NOT VDR_PRECOMPILE_HEADERS)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE ${VDR_PRECOMPILED_FRAMEWORK} ${ARGN})
    _vdr_skip_light_sources(${target})
endfunction()

# A holder of its own for a group of executables: an object library with the executables'
# compile settings (no -fPIC) and the same link dependencies, so that its precompiled header fits
# every executable that links them.
function(vdr_add_precompiled_header_holder holder)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "LINK;HEADERS")
    if(NOT VDR_PRECOMPILE_HEADERS)
        return()
    endif()
    set(stub "${CMAKE_CURRENT_BINARY_DIR}/${holder}.cpp")
    if(NOT EXISTS "${stub}")
        file(WRITE "${stub}" "// Holds the precompiled header of a group of programs.\n")
    endif()
    add_library(${holder} OBJECT "${stub}")
    set_target_properties(${holder} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_link_libraries(${holder} PRIVATE ${arg_LINK})
    target_precompile_headers(${holder} PRIVATE ${VDR_PRECOMPILED_FRAMEWORK} ${arg_HEADERS})
endfunction()

# Compiles <target>'s heavy objects with the precompiled header of <holder>, which must have
# the same compile settings.
function(vdr_reuse_precompiled_headers target holder)
    if(NOT VDR_PRECOMPILE_HEADERS)
        return()
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
    _vdr_skip_light_sources(${target})
endfunction()
