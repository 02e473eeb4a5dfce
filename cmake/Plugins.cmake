# Two products from the same sources; the edition is the only difference, chosen by the
# plug-in entry that each product compiles for itself.
set(OVLO_PLUGIN_FORMATS LV2 VST3 Standalone)

function(ovlo_add_product target)
    cmake_parse_arguments(ARG "" "NAME;CODE;LV2URI;EDITION" "" ${ARGN})

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_NAME}"
        PLUGIN_NAME "${ARG_NAME}"
        COMPANY_NAME "oVlo"
        COMPANY_WEBSITE "${OVLO_COMPANY_WEBSITE}"
        BUNDLE_ID "audio.ovlo.${target}"
        PLUGIN_MANUFACTURER_CODE Ovlo
        PLUGIN_CODE ${ARG_CODE}
        LV2URI "${ARG_LV2URI}"
        VERSION ${OVLO_VERSION}
        FORMATS ${OVLO_PLUGIN_FORMATS}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS TRUE
        VST3_CATEGORIES Fx EQ
        COPY_PLUGIN_AFTER_BUILD FALSE)

    target_sources(${target} PRIVATE "${CMAKE_SOURCE_DIR}/Source/Main/PluginEntry.cpp")
    target_compile_definitions(${target} PUBLIC
        JucePlugin_LV2URI="${ARG_LV2URI}"
        OVLO_EDITION_VALUE=${ARG_EDITION})
    target_link_libraries(${target} PRIVATE OvloCore)
endfunction()

ovlo_add_product(OvloPro  NAME "oVlo Pro"  CODE OvPr LV2URI "https://ovlo.audio/plugins/ovlo-pro"  EDITION pro)
ovlo_add_product(OvloFree NAME "oVlo Free" CODE OvFr LV2URI "https://ovlo.audio/plugins/ovlo-free" EDITION free)
