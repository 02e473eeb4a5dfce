# Two products from the same sources; the edition is the only difference, chosen by the
# plug-in entry that each product compiles for itself. VST3 and Standalone come from the
# framework's wrappers; LV2 is the project's own (Source/lv2), with its Turtle files written at
# build time by ovlo-lv2-turtle from the processor itself.
set(OVLO_PLUGIN_FORMATS VST3 Standalone)

find_package(X11 REQUIRED)

# OvloLv2: the LV2 wrapper (Source/lv2). It is written against Debian's LV2 headers
# (lv2-dev), so JUCE's private copy of them, which OvloJuce's include path carries for JUCE's
# own LV2 hosting, is left out of its include path.
file(GLOB OVLO_LV2_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Source/lv2/*.cpp")
# Lv2Entry.cpp is the bundle's entry, compiled by each product with its edition and URI.
list(FILTER OVLO_LV2_SOURCES EXCLUDE REGEX "/Lv2Entry\\.cpp$")
add_library(OvloLv2 STATIC ${OVLO_LV2_SOURCES})
target_include_directories(OvloLv2 PUBLIC
    "${CMAKE_SOURCE_DIR}/Source"
    "$<FILTER:$<TARGET_PROPERTY:OvloJuce,INCLUDE_DIRECTORIES>,EXCLUDE,/LV2_SDK>")
target_compile_definitions(OvloLv2 PUBLIC
    $<TARGET_PROPERTY:OvloCore,INTERFACE_COMPILE_DEFINITIONS>
    $<TARGET_PROPERTY:OvloJuce,INTERFACE_COMPILE_DEFINITIONS>)
target_compile_options(OvloLv2 PRIVATE -Wall -Wextra -Wshadow -Wno-missing-field-initializers)
target_link_libraries(OvloLv2
    PUBLIC $<LINK_ONLY:OvloCore> X11::X11
    PRIVATE juce::juce_recommended_config_flags)
set_target_properties(OvloLv2 PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# ovlo-lv2-turtle: writes an LV2 bundle's manifest, plug-in, UI and preset descriptions.
add_executable(ovlo-lv2-turtle "${CMAKE_SOURCE_DIR}/tools/lv2-turtle/Main.cpp")
target_link_libraries(ovlo-lv2-turtle PRIVATE OvloLv2)

function(ovlo_add_product target)
    cmake_parse_arguments(ARG "" "NAME;CODE;LV2URI;LV2BINARY;EDITION" "" ${ARGN})

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_NAME}"
        PLUGIN_NAME "${ARG_NAME}"
        COMPANY_NAME "oVlo"
        COMPANY_WEBSITE "${OVLO_COMPANY_WEBSITE}"
        BUNDLE_ID "audio.ovlo.${target}"
        PLUGIN_MANUFACTURER_CODE Ovlo
        PLUGIN_CODE ${ARG_CODE}
        VERSION ${OVLO_VERSION}
        FORMATS ${OVLO_PLUGIN_FORMATS}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS TRUE
        VST3_CATEGORIES Fx EQ
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/Source/plugin/PluginEntry.cpp")
    target_compile_definitions(${target} PUBLIC OVLO_EDITION_VALUE=${ARG_EDITION})
    target_link_libraries(${target} PRIVATE OvloCore)

    # The LV2 bundle: build/<target>_artefacts/<config>/LV2/<name>.lv2/
    set(bundle "${CMAKE_BINARY_DIR}/${target}_artefacts/$<CONFIG>/LV2/${ARG_NAME}.lv2")
    add_library(${target}_LV2 MODULE "${CMAKE_SOURCE_DIR}/Source/lv2/Lv2Entry.cpp")
    target_compile_definitions(${target}_LV2 PRIVATE
        OVLO_EDITION_VALUE=${ARG_EDITION}
        OVLO_LV2_URI="${ARG_LV2URI}")
    target_link_libraries(${target}_LV2 PRIVATE OvloLv2)
    target_link_options(${target}_LV2 PRIVATE -Wl,--no-undefined)
    set_target_properties(${target}_LV2 PROPERTIES
        PREFIX ""
        OUTPUT_NAME "${ARG_LV2BINARY}"
        LIBRARY_OUTPUT_DIRECTORY "${bundle}"
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN TRUE)
    add_dependencies(${target}_LV2 ovlo-lv2-turtle)
    add_custom_command(TARGET ${target}_LV2 POST_BUILD
        COMMAND ovlo-lv2-turtle ${ARG_EDITION} "${ARG_LV2URI}" "${ARG_LV2BINARY}.so"
                "${OVLO_VERSION}" "${bundle}" "${OVLO_COMPANY_WEBSITE}"
        COMMENT "Describing the ${ARG_NAME} LV2 bundle"
        VERBATIM)
endfunction()

ovlo_add_product(OvloPro  NAME "oVlo Pro"  CODE OvPr EDITION pro
    LV2URI "https://ovlo.audio/plugins/ovlo-pro"  LV2BINARY ovlo-pro)
ovlo_add_product(OvloFree NAME "oVlo Free" CODE OvFr EDITION free
    LV2URI "https://ovlo.audio/plugins/ovlo-free" LV2BINARY ovlo-free)
