# Every file in Resources/presets is embedded, in ascending byte order of its name,
# which is the preset library's order.
file(GLOB OVLO_PRESET_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Resources/presets/*.json")
list(SORT OVLO_PRESET_FILES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OVLO_PRESET_FILES})

juce_add_binary_data(OvloPresetData
    NAMESPACE PresetBinaryData
    HEADER_NAME PresetBinaryData.h
    SOURCES ${OVLO_PRESET_FILES})
