set(OVLO_COMPANY_WEBSITE "" CACHE STRING "Maker's web site shown by the editor (empty: none)")
set(OVLO_MANUAL_URL "https://ovlo.audio/manual" CACHE STRING
    "Where the editor's help link opens the user manual (docs/manual.md published)")
set(OVLO_CRASH_REPORT_URL "" CACHE STRING "Crash report server address (empty: reports stay on disk)")

set(OVLO_SANITIZER "" CACHE STRING "Sanitizer build: empty, 'thread' or 'address'")
if(OVLO_SANITIZER)
    add_compile_options(-fsanitize=${OVLO_SANITIZER} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${OVLO_SANITIZER})
endif()

# The fuzz tree (scripts/fuzz.sh): clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer on every source, JUCE included; it builds only the fuzz targets.
option(OVLO_FUZZ "Build only the fuzz targets (needs clang)" OFF)
if(OVLO_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
