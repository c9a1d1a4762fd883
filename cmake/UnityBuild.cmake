# Unity builds of the project's own code: CMake compiles several .cpp files of a target as one
# object, so the precompiled framework header is loaded, and the framework's inline code compiled,
# once per group instead of once per file. On a two-core machine that is most of the build's
# time: loading the precompiled header alone costs a few seconds per object.
#
# Every .cpp file of a target must therefore compile after any other .cpp file of the same
# target: file-local names (anonymous namespaces, statics, aliases) are unique within a target.
# Turn VDR_UNITY_BUILD off to build one object per file (e.g. to check a file on its own).
option(VDR_UNITY_BUILD "Compile the project's own sources several files to one object" ON)
set(VDR_UNITY_BATCH_SIZE 16 CACHE STRING "How many .cpp files one unity object holds")

# Compiles the given targets' sources in unity groups. Sources from outside the project (the
# framework's module files a target takes through its links) are left out of the groups: they are
# unity files of their own and set up their own configuration.
function(vdr_unity_build)
    if(NOT VDR_UNITY_BUILD)
        return()
    endif()
    foreach(target IN LISTS ARGN)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${VDR_UNITY_BATCH_SIZE})
        # GCC takes a .cpp included by a group's file for a header, and warns about every type of a
        # file's anonymous namespace used inside another type (a test fixture, a lambda's capture),
        # which is right in a .cpp: a hundred false warnings would hide the true ones.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
    endforeach()
endfunction()
