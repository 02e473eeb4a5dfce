# The page: the TypeScript project in ui/ (Vite), built into build/page and packed as
# ovlo-gui-VERSION.zip next to the tools in the build folder, then copied into every plug-in
# bundle:
#   VST3        <bundle>/Contents/Resources/Assets/
#   LV2         <bundle>/
#   Standalone  next to the binary
# The page's tools come from cmake/PageTools.cmake (`npm ci`). Every bundle also gets the web
# view helper, ovlo-webview, beside its binary (tools/ovlo-webview): the editor shows the page
# through it, so that no host process loads GTK or WebKit.
include(cmake/PageTools.cmake)

set(OVLO_GUI_ARCHIVE_NAME "ovlo-gui-${OVLO_VERSION}.zip")
set(OVLO_GUI_ARCHIVE "${CMAKE_BINARY_DIR}/${OVLO_GUI_ARCHIVE_NAME}")
set(OVLO_PAGE_BUILD_DIR "${CMAKE_BINARY_DIR}/page")

file(GLOB_RECURSE OVLO_PAGE_SOURCES CONFIGURE_DEPENDS "${OVLO_PAGE_SOURCE_DIR}/src/*")
list(APPEND OVLO_PAGE_SOURCES "${OVLO_PAGE_SOURCE_DIR}/index.html"
     "${OVLO_PAGE_SOURCE_DIR}/vite.config.ts" "${OVLO_PAGE_SOURCE_DIR}/tsconfig.json")

add_custom_command(OUTPUT "${OVLO_GUI_ARCHIVE}"
    COMMAND "${CMAKE_COMMAND}" -E env "OVLO_PAGE_OUT_DIR=${OVLO_PAGE_BUILD_DIR}"
            "${OVLO_NPM}" run --silent build -- --logLevel warn
    COMMAND "${CMAKE_COMMAND}" "-DPAGE_DIR=${OVLO_PAGE_BUILD_DIR}" "-DARCHIVE=${OVLO_GUI_ARCHIVE}"
            -P "${CMAKE_SOURCE_DIR}/cmake/PackPage.cmake"
    WORKING_DIRECTORY "${OVLO_PAGE_SOURCE_DIR}"
    DEPENDS "${OVLO_PAGE_TOOLS_STAMP}" ${OVLO_PAGE_SOURCES} "${CMAKE_SOURCE_DIR}/cmake/PackPage.cmake"
    COMMENT "Building the page and packing ${OVLO_GUI_ARCHIVE_NAME}"
    VERBATIM)
add_custom_target(ovlo-gui-archive ALL DEPENDS "${OVLO_GUI_ARCHIVE}")

# The web view helper: GTK 3 and WebKit2GTK 4.0, linked here and nowhere else. It is built
# without the sanitizers, which the toolkit libraries are not made for.
pkg_check_modules(OVLO_WEBVIEW_DEPS REQUIRED IMPORTED_TARGET gtk+-3.0 gtk+-x11-3.0 webkit2gtk-4.0 x11)
add_executable(ovlo-webview "${CMAKE_SOURCE_DIR}/tools/ovlo-webview/Main.c"
    "${CMAKE_SOURCE_DIR}/tools/ovlo-webview/HelperOptions.c"
    "${CMAKE_SOURCE_DIR}/tools/ovlo-webview/RequestFilter.c"
    "${CMAKE_SOURCE_DIR}/tools/ovlo-webview/HostKeys.c"
    "${CMAKE_SOURCE_DIR}/tools/ovlo-webview/LoopbackAddress.c")
set_target_properties(ovlo-webview PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
target_link_libraries(ovlo-webview PRIVATE PkgConfig::OVLO_WEBVIEW_DEPS)
set_target_properties(ovlo-webview PROPERTIES C_STANDARD 11 COMPILE_OPTIONS "" LINK_OPTIONS "")
target_compile_options(ovlo-webview PRIVATE -Wall -Wextra)

function(ovlo_add_page_to_bundle target assetDir)
    add_dependencies(${target} ovlo-gui-archive ovlo-webview)
    # A new archive or helper relinks the target, so that the copies below run again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        "${OVLO_GUI_ARCHIVE}" "${CMAKE_BINARY_DIR}/ovlo-webview")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${assetDir}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OVLO_GUI_ARCHIVE}" "${assetDir}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "$<TARGET_FILE:ovlo-webview>" "$<TARGET_FILE_DIR:${target}>"
        VERBATIM)
endfunction()

foreach(product OvloPro OvloFree)
    ovlo_add_page_to_bundle(${product}_VST3 "$<TARGET_FILE_DIR:${product}_VST3>/../Resources/Assets")
    ovlo_add_page_to_bundle(${product}_LV2 "$<TARGET_FILE_DIR:${product}_LV2>")
    ovlo_add_page_to_bundle(${product}_Standalone "$<TARGET_FILE_DIR:${product}_Standalone>")
endforeach()

# ovlo-ui: the editor's page bridge without a window, for a browser (README).
add_executable(ovlo-ui "${CMAKE_SOURCE_DIR}/tools/ovlo-ui/Main.cpp")
target_link_libraries(ovlo-ui PRIVATE OvloCore)
add_dependencies(ovlo-ui ovlo-gui-archive)
