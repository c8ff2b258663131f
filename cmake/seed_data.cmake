# Copies the shipped levels and settings into Resources/ only where a file is
# missing: what is there may be a level the user saved.
foreach(name level.json entities.json settings.json)
    if(EXISTS ${SRC}/${name} AND NOT EXISTS ${DST}/${name})
        file(MAKE_DIRECTORY ${DST})
        file(COPY_FILE ${SRC}/${name} ${DST}/${name})
        message(STATUS "seeded ${DST}/${name}")
    endif()
endforeach()

# The further levels and their index, file by file on the same rule.
file(GLOB_RECURSE shipped RELATIVE ${SRC} ${SRC}/levels/*)
foreach(name ${shipped})
    if(NOT EXISTS ${DST}/${name})
        get_filename_component(folder ${DST}/${name} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(COPY_FILE ${SRC}/${name} ${DST}/${name})
        message(STATUS "seeded ${DST}/${name}")
    endif()
endforeach()
