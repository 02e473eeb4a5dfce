# Packs the built page folder PAGE_DIR into the zip ARCHIVE with every file at its path inside
# the folder, so that index.html lies at the archive's top. Run with cmake -P.
cmake_minimum_required(VERSION 3.22)

file(GLOB_RECURSE entries RELATIVE "${PAGE_DIR}" "${PAGE_DIR}/*")
list(SORT entries)

if(NOT "index.html" IN_LIST entries)
    message(FATAL_ERROR "The page build left no index.html in ${PAGE_DIR}")
endif()

file(REMOVE "${ARCHIVE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ARCHIVE}" --format=zip -- ${entries}
                WORKING_DIRECTORY "${PAGE_DIR}"
                RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "Packing ${ARCHIVE} failed")
endif()
