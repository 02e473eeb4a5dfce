# How ovlo-render reads its input (WAV, AIFF, FLAC, Ogg Vorbis), apart so that tests and fuzzers
# can run the same decoding on memory.
add_library(OvloAudioFileDecoder STATIC
    "${CMAKE_SOURCE_DIR}/tools/ovlo-render/AudioFileDecoder.cpp"
    "${CMAKE_SOURCE_DIR}/tools/ovlo-render/PcmDecoding.cpp"
    "${CMAKE_SOURCE_DIR}/tools/ovlo-render/FlacDecoding.cpp"
    "${CMAKE_SOURCE_DIR}/tools/ovlo-render/VorbisDecoding.cpp")
target_include_directories(OvloAudioFileDecoder PUBLIC "${CMAKE_SOURCE_DIR}/tools/ovlo-render")
target_link_libraries(OvloAudioFileDecoder PUBLIC OvloCore)
