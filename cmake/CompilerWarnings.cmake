# The project's warnings, set per target rather than for everything in the
# tree, so that nothing imported picks them up. CI builds with
# CLOUDHOP_WERROR=ON: a warning there fails the build.
option(CLOUDHOP_WERROR "Treat compiler warnings as errors" OFF)

function(cloudhop_set_warnings target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
        return()
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(CLOUDHOP_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Every target defined in a directory and the directories below it.
function(cloudhop_set_warnings_below dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        cloudhop_set_warnings(${target})
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        cloudhop_set_warnings_below(${subdir})
    endforeach()
endfunction()
