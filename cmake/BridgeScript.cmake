# The bridge script that defines window.__JUCE__ in the page (ui/src/bridge/backend.ts) is
# TypeScript built with the page's tools into one classic script, then compiled into OvloCore as
# text (BridgeScript.h): every bridge serves it, whatever page it serves.
include(cmake/PageTools.cmake)

set(OVLO_BRIDGE_SCRIPT_DIR "${CMAKE_BINARY_DIR}/bridge-script")
set(OVLO_BRIDGE_SCRIPT_SOURCE "${CMAKE_BINARY_DIR}/generated/BridgeScriptText.cpp")

add_custom_command(OUTPUT "${OVLO_BRIDGE_SCRIPT_SOURCE}"
    COMMAND "${CMAKE_COMMAND}" -E env "OVLO_BRIDGE_OUT_DIR=${OVLO_BRIDGE_SCRIPT_DIR}"
            "${OVLO_NPM}" run --silent build:bridge -- --logLevel warn
    COMMAND "${CMAKE_COMMAND}" "-DSCRIPT=${OVLO_BRIDGE_SCRIPT_DIR}/bridge.js"
            "-DOUTPUT=${OVLO_BRIDGE_SCRIPT_SOURCE}" -P "${CMAKE_SOURCE_DIR}/cmake/EmbedBridgeScript.cmake"
    WORKING_DIRECTORY "${OVLO_PAGE_SOURCE_DIR}"
    DEPENDS "${OVLO_PAGE_TOOLS_STAMP}" "${OVLO_PAGE_SOURCE_DIR}/src/bridge/backend.ts"
            "${OVLO_PAGE_SOURCE_DIR}/src/bridge/protocol.ts" "${OVLO_PAGE_SOURCE_DIR}/vite.bridge.config.ts"
            "${CMAKE_SOURCE_DIR}/cmake/EmbedBridgeScript.cmake"
    COMMENT "Building the page bridge script"
    VERBATIM)
target_sources(OvloCore PRIVATE "${OVLO_BRIDGE_SCRIPT_SOURCE}")
