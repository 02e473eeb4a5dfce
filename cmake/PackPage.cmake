# Packs the built page folder PAGE_DIR into the zip ARCHIVE with every file at its path inside
# the folder, so that index.html lies at the archive's top. Run with cmake -P.
cmake_minimum_required(VERSION 3.22)

file(GLOB_RECURSE entries RELATIVE "${PAGE_DIR}" "${PAGE_DIR}/*")
list(SORT entries)

if(NOT "index.html" IN_LIST entries)
    message(FATAL_ERROR "The page build left no index.html in ${PAGE_DIR}")
endif()

# A release build (scripts/package.sh) sets SOURCE_DATE_EPOCH: every entry then carries that
# time instead of the time of the page build, so the archive is the same on every build.
set(mtime "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    string(TIMESTAMP stamp "%Y-%m-%d %H:%M:%S" UTC)
    set(mtime "--mtime=${stamp} UTC")
endif()

file(REMOVE "${ARCHIVE}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ARCHIVE}" --format=zip ${mtime} -- ${entries}
                WORKING_DIRECTORY "${PAGE_DIR}"
                RESULT_VARIABLE result)

if(NOT result EQUAL 0)
    message(FATAL_ERROR "Packing ${ARCHIVE} failed")
endif()
