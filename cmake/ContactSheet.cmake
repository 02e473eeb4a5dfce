# ovlo-contact-sheet: draws the magnitude response of every factory preset state, one PNG per
# category, so the preset data can be reviewed by eye (docs/presets/).
add_executable(ovlo-contact-sheet "${CMAKE_SOURCE_DIR}/tools/contact-sheet/Main.cpp")
target_link_libraries(ovlo-contact-sheet PRIVATE OvloCore)
