# The framework's recommended warnings (juce::juce_recommended_warning_flags) on the project's own
# targets, never on the JUCE modules (OvloJuce and the framework LV2 test host compile those).
# OVLO_WERROR=ON, which scripts/test.sh sets, makes them errors.
option(OVLO_WERROR "Treat warnings in the project's own targets as errors" OFF)

set(OVLO_WARNING_TARGETS
    OvloCore OvloLv2 ovlo-tests ovlo-concurrency-tests ovlo-crash-child
    OvloAudioFileDecoder ovlo-render ovlo-ui ovlo-webview ovlo-contact-sheet ovlo-demo-loop
    ovlo-render-fingerprint ovlo-bridge-testhost ovlo-lv2-turtle
    ovlo-host-tests ovlo-editor-host ovlo-lv2-crash-host ovlo-fuzz-regressions ovlo-bench)

foreach(target ${OVLO_WARNING_TARGETS})
    target_link_libraries(${target} PRIVATE juce::juce_recommended_warning_flags)
    if(OVLO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endforeach()

# Boost.Asio's completion handlers compare with a literal 0; the test clients include it directly.
set_source_files_properties("${CMAKE_SOURCE_DIR}/tests/web/LoopbackTestClients.cpp"
    PROPERTIES COMPILE_OPTIONS -Wno-zero-as-null-pointer-constant)
