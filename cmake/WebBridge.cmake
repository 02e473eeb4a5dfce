# The page bridge's transport: a loopback HTTP + WebSocket server on Boost.Beast/Asio (headers
# from Debian's libboost-dev). Its one translation unit leaves OvloCore for a library of its own,
# so that only it pays Boost's compile time and it builds without the project's warning flags.
find_package(Boost 1.74 REQUIRED)
find_package(Threads REQUIRED)

# The page's messages are read by nlohmann's JSON parser (header-only, Debian's
# nlohmann-json3-dev): strict, iterative, and with a SAX interface that builds juce::var directly.
find_package(nlohmann_json 3.10 REQUIRED)
target_link_libraries(OvloCore PRIVATE nlohmann_json::nlohmann_json)

set(OVLO_WEB_TRANSPORT_SOURCE "${CMAKE_SOURCE_DIR}/Source/editor/web/LoopbackServer.cpp")
get_target_property(OVLO_CORE_SOURCE_LIST OvloCore SOURCES)
list(REMOVE_ITEM OVLO_CORE_SOURCE_LIST "${OVLO_WEB_TRANSPORT_SOURCE}")
set_property(TARGET OvloCore PROPERTY SOURCES ${OVLO_CORE_SOURCE_LIST})

add_library(OvloWebTransport STATIC "${OVLO_WEB_TRANSPORT_SOURCE}")
target_link_libraries(OvloWebTransport PRIVATE Boost::headers PUBLIC Threads::Threads)
set_target_properties(OvloWebTransport PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden)
target_link_libraries(OvloCore PUBLIC OvloWebTransport)

# The script the bridge serves as __juce__/bridge.js, built from TypeScript.
include(cmake/BridgeScript.cmake)

# Serves a test page through the bridge for the browser tests (tests/browser/run.sh).
add_executable(ovlo-bridge-testhost "${CMAKE_SOURCE_DIR}/tools/bridge-testhost/Main.cpp")
target_link_libraries(ovlo-bridge-testhost PRIVATE OvloCore)
