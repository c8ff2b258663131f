# Copies the shipped level and settings into Resources/ only where a file is
# missing: what is there may be a level the user saved.
foreach(name level.json entities.json settings.json)
    if(EXISTS ${SRC}/${name} AND NOT EXISTS ${DST}/${name})
        file(MAKE_DIRECTORY ${DST})
        file(COPY_FILE ${SRC}/${name} ${DST}/${name})
        message(STATUS "seeded ${DST}/${name}")
    endif()
endforeach()
