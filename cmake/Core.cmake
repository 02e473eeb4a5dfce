# OvloCore: every source under Source/ except the per-product plug-in entry, compiled once.
# Plug-ins, tools, tests and benchmarks link it (and through it OvloJuce).
file(GLOB_RECURSE OVLO_CORE_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/Source/*.cpp" "${CMAKE_SOURCE_DIR}/Source/*.h")
list(FILTER OVLO_CORE_SOURCES EXCLUDE REGEX "/Source/plugin/PluginEntry\\.cpp$|/Source/lv2/")

add_library(OvloCore STATIC ${OVLO_CORE_SOURCES})

target_compile_options(OvloCore PRIVATE -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
target_include_directories(OvloCore PUBLIC "${CMAKE_SOURCE_DIR}/Source")
target_link_libraries(OvloCore PUBLIC OvloJuce OvloPresetData)
target_compile_definitions(OvloCore PUBLIC
    OVLO_VERSION_STRING="${OVLO_VERSION}"
    OVLO_COMPANY_WEBSITE="${OVLO_COMPANY_WEBSITE}"
    OVLO_CRASH_REPORT_URL="${OVLO_CRASH_REPORT_URL}")

# Only the editor's page options read the manual's address.
set_source_files_properties("${CMAKE_SOURCE_DIR}/Source/editor/EditorBridge.cpp"
    PROPERTIES COMPILE_DEFINITIONS "OVLO_MANUAL_URL=\"${OVLO_MANUAL_URL}\"")

set_target_properties(OvloCore PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
