# Fuzzing (fuzz/). Every target is an entry function in fuzz/FuzzEntries.cpp.
# - In the fuzz tree (OVLO_FUZZ, built by scripts/fuzz.sh with clang): one libFuzzer executable
#   per target, ovlo-fuzz-<name>, and nothing else.
# - In the normal tree: ovlo-fuzz-regressions, a test that runs every input ever kept in
#   fuzz/regressions/<name> and every seed in fuzz/corpus/<name> through the same entries.
set(OVLO_FUZZ_TARGETS state-blob modulation-state preset-document page-message audio-file
    user-preset-file parameter-text loopback-address view-settings)
# The web view helper's address reader is plain C without GTK: built into the fuzz entries too.
set(OVLO_FUZZ_EXTRA_SOURCES "${CMAKE_SOURCE_DIR}/tools/ovlo-webview/LoopbackAddress.c")

if(OVLO_FUZZ)
    add_library(OvloFuzzEntries STATIC "${CMAKE_SOURCE_DIR}/fuzz/FuzzEntries.cpp"
        ${OVLO_FUZZ_EXTRA_SOURCES})
    target_include_directories(OvloFuzzEntries PUBLIC "${CMAKE_SOURCE_DIR}/fuzz"
        "${CMAKE_SOURCE_DIR}/tools/ovlo-webview")
    target_link_libraries(OvloFuzzEntries PUBLIC OvloCore OvloAudioFileDecoder)

    foreach(name ${OVLO_FUZZ_TARGETS})
        add_executable(ovlo-fuzz-${name} "${CMAKE_SOURCE_DIR}/fuzz/targets/${name}.cpp")
        target_link_libraries(ovlo-fuzz-${name} PRIVATE OvloFuzzEntries)
        target_link_options(ovlo-fuzz-${name} PRIVATE -fsanitize=fuzzer)
        list(APPEND OVLO_FUZZ_EXECUTABLES ovlo-fuzz-${name})
    endforeach()
    add_custom_target(ovlo-fuzzers DEPENDS ${OVLO_FUZZ_EXECUTABLES})
else()
    add_executable(ovlo-fuzz-regressions "${CMAKE_SOURCE_DIR}/fuzz/RegressionTests.cpp"
        "${CMAKE_SOURCE_DIR}/fuzz/FuzzEntries.cpp" ${OVLO_FUZZ_EXTRA_SOURCES})
    target_include_directories(ovlo-fuzz-regressions PRIVATE "${CMAKE_SOURCE_DIR}/fuzz"
        "${CMAKE_SOURCE_DIR}/tools/ovlo-webview")
    target_link_libraries(ovlo-fuzz-regressions PRIVATE OvloCore OvloAudioFileDecoder GTest::gtest)
    target_compile_definitions(ovlo-fuzz-regressions PRIVATE
        OVLO_FUZZ_DIRECTORY="${CMAKE_SOURCE_DIR}/fuzz")
    gtest_discover_tests(ovlo-fuzz-regressions DISCOVERY_MODE PRE_TEST
        PROPERTIES TIMEOUT 600 LABELS unit)
endif()
