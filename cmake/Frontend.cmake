# The page: the TypeScript project in ui/ (Vite), built into build/page and packed as
# ovlo-gui-VERSION.zip next to the tools in the build folder, then copied into every plug-in
# bundle:
#   VST3        <bundle>/Contents/Resources/Assets/
#   LV2         <bundle>/
#   Standalone  next to the binary
# `npm ci` installs the page's tools from ui/package-lock.json (no install scripts run), again
# whenever the lock file changes. The bundles also get two forwarding libraries that let the web
# view find GTK and WebKit2GTK without their development packages (tools/webview-libs).
find_program(OVLO_NPM npm REQUIRED)

set(OVLO_GUI_ARCHIVE_NAME "ovlo-gui-${OVLO_VERSION}.zip")
set(OVLO_GUI_ARCHIVE "${CMAKE_BINARY_DIR}/${OVLO_GUI_ARCHIVE_NAME}")
set(OVLO_PAGE_SOURCE_DIR "${CMAKE_SOURCE_DIR}/ui")
set(OVLO_PAGE_BUILD_DIR "${CMAKE_BINARY_DIR}/page")
set(OVLO_PAGE_TOOLS_STAMP "${CMAKE_BINARY_DIR}/page-tools.stamp")

add_custom_command(OUTPUT "${OVLO_PAGE_TOOLS_STAMP}"
    COMMAND "${CMAKE_COMMAND}" -E env PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
            "${OVLO_NPM}" ci --ignore-scripts --no-audit --no-fund --loglevel=error
    COMMAND "${CMAKE_COMMAND}" -E touch "${OVLO_PAGE_TOOLS_STAMP}"
    WORKING_DIRECTORY "${OVLO_PAGE_SOURCE_DIR}"
    DEPENDS "${OVLO_PAGE_SOURCE_DIR}/package.json" "${OVLO_PAGE_SOURCE_DIR}/package-lock.json"
    COMMENT "Installing the page's build tools (npm ci)"
    VERBATIM)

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

# Forwarding libraries named as JUCE opens them, each depending on the runtime library.
set(OVLO_WEBVIEW_LIB_DIR "${CMAKE_BINARY_DIR}/webview-libs")
set(OVLO_WEBVIEW_LIBS "")
foreach(pair "gtk-3:libgtk-3.so.0" "webkit2gtk-4.0:libwebkit2gtk-4.0.so.37")
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 runtime)
    find_library(OVLO_RUNTIME_${name} NAMES "${runtime}" REQUIRED)

    set(target "ovlo-forward-${name}")
    add_library(${target} SHARED "${CMAKE_SOURCE_DIR}/tools/webview-libs/Forwarder.c")
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
    target_link_libraries(${target} PRIVATE "${OVLO_RUNTIME_${name}}")
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME "${name}"
        NO_SONAME TRUE
        LIBRARY_OUTPUT_DIRECTORY "${OVLO_WEBVIEW_LIB_DIR}")
    list(APPEND OVLO_WEBVIEW_LIBS "${OVLO_WEBVIEW_LIB_DIR}/lib${name}.so")
    list(APPEND OVLO_WEBVIEW_TARGETS ${target})
endforeach()

function(ovlo_add_page_to_bundle target assetDir)
    add_dependencies(${target} ovlo-gui-archive ${OVLO_WEBVIEW_TARGETS})
    # A new archive relinks the target, so that the copy below runs again.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${OVLO_GUI_ARCHIVE}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${assetDir}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OVLO_GUI_ARCHIVE}" "${assetDir}"
        COMMAND "${CMAKE_COMMAND}" -E copy_if_different ${OVLO_WEBVIEW_LIBS} "$<TARGET_FILE_DIR:${target}>"
        VERBATIM)
endfunction()

foreach(product OvloPro OvloFree)
    ovlo_add_page_to_bundle(${product}_VST3 "$<TARGET_FILE_DIR:${product}_VST3>/../Resources/Assets")
    ovlo_add_page_to_bundle(${product}_LV2 "$<TARGET_FILE_DIR:${product}_LV2>")
    ovlo_add_page_to_bundle(${product}_Standalone "$<TARGET_FILE_DIR:${product}_Standalone>")

    set_target_properties(${product}_VST3 ${product}_LV2 PROPERTIES BUILD_RPATH "\$ORIGIN")
    # Installed standalone apps find the libraries in ../lib/ovlo (scripts/install-plugins.sh).
    set_target_properties(${product}_Standalone PROPERTIES
        BUILD_RPATH "\$ORIGIN;\$ORIGIN/../lib/ovlo")
endforeach()

# ovlo-ui: the editor's page bridge without a window, for a browser (README).
add_executable(ovlo-ui "${CMAKE_SOURCE_DIR}/tools/ovlo-ui/Main.cpp")
target_link_libraries(ovlo-ui PRIVATE OvloCore)
add_dependencies(ovlo-ui ovlo-gui-archive)
