# The EQ's vector loops (Source/dsp/EqKernels.cpp) are built in several instruction-set versions
# that are chosen at run time. Fused multiply-adds are kept out of all DSP sources, so every
# version, and every -march a packager may add, computes the same samples. -Wno-psabi silences
# notes about passing wide vectors between functions, which those loops only do in forced-inline
# code.
file(GLOB OVLO_DSP_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/Source/dsp/*.cpp")
set_source_files_properties(${OVLO_DSP_SOURCES} PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
set_property(SOURCE "${CMAKE_SOURCE_DIR}/Source/dsp/EqKernels.cpp" APPEND PROPERTY COMPILE_OPTIONS
    "-Wno-psabi")
