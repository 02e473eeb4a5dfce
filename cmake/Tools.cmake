add_executable(ovlo-render "${CMAKE_SOURCE_DIR}/tools/ovlo-render/Main.cpp"
    "${CMAKE_SOURCE_DIR}/tools/ovlo-render/OutputFiles.cpp"
    "${CMAKE_SOURCE_DIR}/tools/ovlo-render/RenderOptions.cpp")
target_link_libraries(ovlo-render PRIVATE OvloCore OvloAudioFileDecoder)

add_executable(ovlo-demo-loop "${CMAKE_SOURCE_DIR}/tools/demo-loop/Main.cpp")
target_link_libraries(ovlo-demo-loop PRIVATE OvloCore)

# Hashes the output of every factory preset under a few settings: two builds that print the same
# lines render bit-identical audio.
add_executable(ovlo-render-fingerprint "${CMAKE_SOURCE_DIR}/tools/render-fingerprint/Main.cpp")
target_link_libraries(ovlo-render-fingerprint PRIVATE OvloCore)
