# Fails when a file under source/ includes a file of a higher layer, so every folder can be read
# and changed knowing only the folders below it. Run as a script:
#   cmake -DSOURCE_DIR=<the source folder> -P CheckIncludeLayers.cmake
#
# The layers, lowest first: the parameter model every layer passes around; the voices, bank and
# effects; the sample-bank container, project file and presets; the processor; the interface's
# foundation (texts, fonts, look-and-feel, vector designs); the control panel; the window.
set(VDR_LAYERS parameters engine data core ui panel editor)

if(NOT DEFINED SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "Pass -DSOURCE_DIR=<the source folder>")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

function(vdr_layer_of path out)
    string(REGEX MATCH "^[^/]+" folder "${path}")
    list(FIND VDR_LAYERS "${folder}" rank)
    set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT files)
set(problems "")
foreach(file IN LISTS files)
    vdr_layer_of("${file}" own)
    if(own EQUAL -1)
        string(APPEND problems "\n  ${file}: its folder has no place among the layers (${VDR_LAYERS})")
        continue()
    endif()
    get_filename_component(file_dir "${SOURCE_DIR}/${file}" DIRECTORY)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
        # The compiler looks next to the including file first, then in the source folder; what
        # neither holds (framework and generated headers) belongs to no layer.
        if(EXISTS "${file_dir}/${included}")
            get_filename_component(target "${file_dir}/${included}" ABSOLUTE)
        elseif(EXISTS "${SOURCE_DIR}/${included}")
            get_filename_component(target "${SOURCE_DIR}/${included}" ABSOLUTE)
        else()
            continue()
        endif()
        file(RELATIVE_PATH target "${SOURCE_DIR}" "${target}")
        vdr_layer_of("${target}" rank)
        if(rank EQUAL -1)
            string(APPEND problems "\n  ${file} includes ${included}, which lies outside the layers")
        elseif(rank GREATER own)
            list(GET VDR_LAYERS ${own} own_name)
            list(GET VDR_LAYERS ${rank} rank_name)
            string(APPEND problems "\n  ${file} (${own_name}) includes ${included} (${rank_name})")
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Includes that run up the layers (${VDR_LAYERS}):${problems}")
endif()
list(LENGTH files count)
message(STATUS "${count} files include only their own layer and the ones below it")
