enable_testing()
find_package(GTest REQUIRED)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
include(GoogleTest)

# Every ctest test carries one of the labels unit, host or browser; those that take long carry
# slow as well (the long host tests one label, host-slow: the test discovery passes only single
# labels on, and ctest reads -L and -LE as regular expressions, so `-L host` and `-L slow` both
# select them). The quick loop is `ctest --test-dir build -L unit`.

# Unit and behaviour tests: everything under tests/ except the real-host tests and the
# concurrency stress tests.
file(GLOB_RECURSE OVLO_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/*.cpp")
list(FILTER OVLO_TEST_SOURCES EXCLUDE REGEX "/tests/hosts/|/tests/crash/child/|Concurrency")

# The concurrency stress tests on their own, so that the ThreadSanitizer tree (scripts/test.sh)
# builds nothing else.
file(GLOB_RECURSE OVLO_CONCURRENCY_TEST_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/tests/*Concurrency*.cpp")
add_executable(ovlo-concurrency-tests ${OVLO_CONCURRENCY_TEST_SOURCES}
    "${CMAKE_SOURCE_DIR}/tests/TestMain.cpp")
target_include_directories(ovlo-concurrency-tests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(ovlo-concurrency-tests PRIVATE OvloCore GTest::gtest)
gtest_discover_tests(ovlo-concurrency-tests DISCOVERY_MODE PRE_TEST
    PROPERTIES TIMEOUT 600 LABELS unit)

add_executable(ovlo-tests ${OVLO_TEST_SOURCES})
target_include_directories(ovlo-tests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(ovlo-tests PRIVATE OvloCore GTest::gtest)
gtest_discover_tests(ovlo-tests DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 600 LABELS unit)

# Real hosts: the built LV2 bundles through lilv, the built VST3 bundles through JUCE's hosting.
file(GLOB OVLO_HOST_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/hosts/*.cpp")

# The editor in real hosts: a host program that opens the built bundles' editors on a virtual
# display (Xvfb), driven by tests/hosts/EditorHostTests.cpp.
find_package(X11 REQUIRED)
add_executable(ovlo-editor-host
    "${CMAKE_SOURCE_DIR}/tests/hosts/editor-host/Main.cpp"
    "${CMAKE_SOURCE_DIR}/tests/hosts/Lv2Host.cpp")
target_include_directories(ovlo-editor-host PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(ovlo-editor-host PRIVATE OvloCore PkgConfig::LILV X11::X11 ${CMAKE_DL_LIBS})
add_executable(ovlo-host-tests ${OVLO_HOST_TEST_SOURCES} "${CMAKE_SOURCE_DIR}/tests/TestMain.cpp"
    "${CMAKE_SOURCE_DIR}/tests/crash/ChildProcess.cpp"
    "${CMAKE_SOURCE_DIR}/tests/crash/CrashTestSupport.cpp"
    "${CMAKE_SOURCE_DIR}/tests/crash/ReportServer.cpp")
target_include_directories(ovlo-host-tests PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(ovlo-host-tests PRIVATE OvloCore GTest::gtest PkgConfig::LILV X11::X11
    juce::juce_vst3_headers) # the VST3 interfaces, to ask a bundle what a validator asks
# The SDK's headers are not ours to keep free of warnings.
target_include_directories(ovlo-host-tests SYSTEM PRIVATE
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
foreach(product OvloPro OvloFree)
    add_dependencies(ovlo-host-tests ${product}_LV2 ${product}_VST3)
endforeach()
add_dependencies(ovlo-host-tests ovlo-editor-host ovlo-webview)

# A host built on the framework's own LV2 hosting (tests/hosts/lv2-framework-host), for the LV2
# UI's quick open and close there. It compiles the framework's modules on its own: the LV2 hosting
# they then carry stays out of every other target.
add_executable(ovlo-lv2-framework-host
    "${CMAKE_SOURCE_DIR}/tests/hosts/lv2-framework-host/Main.cpp")
target_link_libraries(ovlo-lv2-framework-host PRIVATE juce::juce_audio_processors
    juce::juce_gui_extra juce::pkgconfig_JUCE_IMG_LINUX_DEPS juce::juce_recommended_config_flags X11::X11)
target_compile_definitions(ovlo-lv2-framework-host PRIVATE
    JUCE_PLUGINHOST_LV2=1 JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0 JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0 JUCE_STANDALONE_APPLICATION=1)
add_dependencies(ovlo-host-tests ovlo-lv2-framework-host)

# A plain LV2 host with a crash handler of its own (tests/hosts/crash-host).
add_executable(ovlo-lv2-crash-host "${CMAKE_SOURCE_DIR}/tests/hosts/crash-host/CrashHost.cpp"
    "${CMAKE_SOURCE_DIR}/tests/hosts/Lv2Host.cpp")
target_include_directories(ovlo-lv2-crash-host PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(ovlo-lv2-crash-host PRIVATE PkgConfig::LILV)
add_dependencies(ovlo-host-tests ovlo-lv2-crash-host)
target_compile_definitions(ovlo-host-tests PRIVATE
    OVLO_PRO_LV2_BUNDLE="$<TARGET_FILE_DIR:OvloPro_LV2>"
    OVLO_FREE_LV2_BUNDLE="$<TARGET_FILE_DIR:OvloFree_LV2>"
    OVLO_PRO_VST3_BINARY="$<TARGET_FILE:OvloPro_VST3>"
    OVLO_FREE_VST3_BINARY="$<TARGET_FILE:OvloFree_VST3>"
    OVLO_LV2_CRASH_HOST_BINARY="$<TARGET_FILE:ovlo-lv2-crash-host>"
    OVLO_EDITOR_HOST="$<TARGET_FILE:ovlo-editor-host>"
    OVLO_LV2_FRAMEWORK_HOST="$<TARGET_FILE:ovlo-lv2-framework-host>"
    OVLO_WEBVIEW_HELPER="$<TARGET_FILE:ovlo-webview>"
    OVLO_TEST_ARTEFACTS="${CMAKE_BINARY_DIR}/test-artefacts"
    OVLO_RENDER_BINARY="$<TARGET_FILE:ovlo-render>"
    OVLO_HOST_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/hosts/fixtures")
add_dependencies(ovlo-host-tests ovlo-render)
# The host tests that run for tens of seconds each (many editor opens, a helper waited for until
# the editor gives up) are discovered apart and labelled host-slow; so is the one that keeps every
# core busy on purpose, which runs alone, so that it starves no other test.
set(OVLO_SLOW_HOST_TESTS
    EditorInRealHosts.OpensAndClosesFiftyTimesWhileAudioRuns
    EditorInRealHosts.ShowsTheFallbackWhenTheHelperCannotRun
    EditorInRealHosts.Lv2UiClosedSoonAfterOpeningInAFrameworkHost)
set(OVLO_BUSY_HOST_TEST EditorInRealHosts.ShowsThePageInEveryOpenOnABusyMachine)
list(JOIN OVLO_SLOW_HOST_TESTS ":" OVLO_SLOW_HOST_FILTER)
gtest_discover_tests(ovlo-host-tests DISCOVERY_MODE PRE_TEST
    TEST_FILTER "-${OVLO_SLOW_HOST_FILTER}:${OVLO_BUSY_HOST_TEST}"
    PROPERTIES TIMEOUT 600 LABELS host)
gtest_discover_tests(ovlo-host-tests DISCOVERY_MODE PRE_TEST TEST_FILTER "${OVLO_SLOW_HOST_FILTER}"
    PROPERTIES TIMEOUT 600 LABELS host-slow)
gtest_discover_tests(ovlo-host-tests DISCOVERY_MODE PRE_TEST TEST_FILTER "${OVLO_BUSY_HOST_TEST}"
    PROPERTIES TIMEOUT 600 LABELS host-slow RUN_SERIAL TRUE)

# The process the crash reporter tests start and crash (tests/crash/child).
add_executable(ovlo-crash-child "${CMAKE_SOURCE_DIR}/tests/crash/child/CrashChild.cpp")
target_include_directories(ovlo-crash-child PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_link_libraries(ovlo-crash-child PRIVATE OvloCore)
add_dependencies(ovlo-tests ovlo-crash-child)
target_compile_definitions(ovlo-tests PRIVATE
    OVLO_CRASH_CHILD_BINARY="$<TARGET_FILE:ovlo-crash-child>")

# The same child built as a release is, with debug information, for the test that splits it
# off (scripts/split-debug.sh), crashes the stripped child and symbolizes its report.
add_executable(ovlo-crash-child-symbols "${CMAKE_SOURCE_DIR}/tests/crash/child/CrashChild.cpp")
target_include_directories(ovlo-crash-child-symbols PRIVATE "${CMAKE_SOURCE_DIR}/tests")
target_compile_options(ovlo-crash-child-symbols PRIVATE -g)
target_link_libraries(ovlo-crash-child-symbols PRIVATE OvloCore)
add_dependencies(ovlo-tests ovlo-crash-child-symbols)
add_test(NAME crash.symbolize
    COMMAND "${CMAKE_SOURCE_DIR}/tests/crash/symbolize.sh"
            "$<TARGET_FILE:ovlo-crash-child-symbols>" "${CMAKE_SOURCE_DIR}")
set_tests_properties(crash.symbolize PROPERTIES TIMEOUT 120 LABELS unit)

# The command-line tools are tested as users run them.
add_dependencies(ovlo-tests ovlo-render ovlo-demo-loop)
target_link_libraries(ovlo-tests PRIVATE OvloAudioFileDecoder)
target_compile_definitions(ovlo-tests PRIVATE OVLO_RENDER_BINARY="$<TARGET_FILE:ovlo-render>"
    OVLO_VERSION_FILE="${CMAKE_SOURCE_DIR}/VERSION")

# The page's pure modules (response curve, value formats, modulator lists) in Node with Vitest
# (ui/tests); the tools come with the page's `npm ci`.
add_test(NAME page.unit COMMAND "${OVLO_NPM}" run --silent test
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/ui")
set_tests_properties(page.unit PROPERTIES LABELS unit TIMEOUT 120)

# The page bridge and the editor page in Debian's headless Chromium, driven by playwright-core
# (tests/browser); the page's screenshots go to test-artefacts/. playwright-core is installed
# here, at build time, from tests/browser/package-lock.json (again whenever the lock file
# changes), so that running the tests needs no registry; it never downloads a browser.
set(OVLO_BROWSER_TEST_TOOLS_STAMP "${CMAKE_BINARY_DIR}/browser-test-tools.stamp")
ovlo_add_npm_install("${OVLO_BROWSER_TEST_TOOLS_STAMP}" "${CMAKE_SOURCE_DIR}/tests/browser"
    "Installing the browser tests' tools (npm ci)")
add_custom_target(ovlo-browser-test-tools DEPENDS "${OVLO_BROWSER_TEST_TOOLS_STAMP}")
add_dependencies(ovlo-bridge-testhost ovlo-browser-test-tools)
add_test(NAME browser.bridge
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" bridge.test.mjs
            editor.test.mjs)
add_test(NAME browser.page
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" page.test.mjs)
add_test(NAME browser.editing
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" editing.test.mjs)
add_test(NAME browser.modulation
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" modulation.test.mjs)
add_test(NAME browser.types
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" types.test.mjs)
# The user manual names every control of the page; its screenshots (docs/manual) are taken here.
add_test(NAME browser.manual
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" manual.test.mjs)
# Band solo and the A/B comparison on the page.
add_test(NAME browser.compare
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" compare.test.mjs)
# The keyboard's undo and redo, modulation shown on the controls; the preset browser's search,
# folding, stepping and the user presets' renaming and deleting.
add_test(NAME browser.history
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" history.test.mjs)
add_test(NAME browser.presets-ux
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" presets-ux.test.mjs)
# The meters, the display's choices, typed values, scaling and axe-core's accessibility checks.
add_test(NAME browser.view
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" view.test.mjs)
# The page in Debian's Firefox ESR through its own WebDriver BiDi endpoint.
add_test(NAME browser.firefox
    COMMAND "${CMAKE_SOURCE_DIR}/tests/browser/run.sh" "${CMAKE_BINARY_DIR}" firefox.test.mjs)
set_tests_properties(browser.bridge browser.page browser.editing browser.modulation browser.manual
    browser.types browser.compare browser.history browser.presets-ux browser.view browser.firefox
    PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE LABELS "browser;slow")
add_dependencies(ovlo-tests ovlo-bridge-testhost ovlo-ui ovlo-webview)
# ovlo-ui's automation input and the web view helper's address checks run the real programs.
target_compile_definitions(ovlo-tests PRIVATE OVLO_UI_BINARY="$<TARGET_FILE:ovlo-ui>"
    OVLO_WEBVIEW_HELPER="$<TARGET_FILE:ovlo-webview>")

# The standalone app's window on a virtual display: the page in the web view (screenshot kept in
# test-artefacts/), no GTK or WebKit in the app, no process left behind, and "Open in browser"
# (tests/standalone).
add_test(NAME standalone.window
    COMMAND "${CMAKE_SOURCE_DIR}/tests/standalone/run.sh" "${CMAKE_BINARY_DIR}" "oVlo Pro")
set_tests_properties(standalone.window PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE LABELS host)
