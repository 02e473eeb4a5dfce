# VERSION holds the version of every product, tool, page archive and package; CHANGELOG.md's
# first entry must name the same version, so that a release never ships an old change list.
set(OVLO_VERSION_FILE "${CMAKE_CURRENT_LIST_DIR}/../VERSION")
set(OVLO_CHANGELOG_FILE "${CMAKE_CURRENT_LIST_DIR}/../CHANGELOG.md")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${OVLO_VERSION_FILE}" "${OVLO_CHANGELOG_FILE}")

file(STRINGS "${OVLO_VERSION_FILE}" OVLO_VERSION LIMIT_COUNT 1)
string(STRIP "${OVLO_VERSION}" OVLO_VERSION)

file(STRINGS "${OVLO_CHANGELOG_FILE}" OVLO_CHANGELOG_HEAD REGEX "^## " LIMIT_COUNT 1)
if(NOT OVLO_CHANGELOG_HEAD MATCHES "^## ${OVLO_VERSION}( |$)")
    message(FATAL_ERROR "CHANGELOG.md's first entry (\"${OVLO_CHANGELOG_HEAD}\") is not "
                        "version ${OVLO_VERSION} of VERSION")
endif()
