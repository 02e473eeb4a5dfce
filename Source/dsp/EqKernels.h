#pragma once

#include "dsp/SaturationShapes.h"

#include <array>

// The EQ's block loops over all bands, in one version per x86 instruction-set level (SSE2,
// AVX2, AVX-512); the best one the processor supports is chosen at run time. Every version
// computes exactly the same samples: the same IEEE single-precision operations in the same
// order, without fused multiply-adds.
namespace Ovlo::eqkernels
{
constexpr int maxBands = 24, maxChannels = 2, numLanes = maxBands * maxChannels;

/** Peaking biquads in transposed direct form II with the arithmetic of juce::dsp::IIR::Filter
    (y = b0 x + s1; s1 = b1 x - a1 y + s2; s2 = b2 x - a2 y), one lane per band and channel (band b,
    channel c at lane 2b + c) so that both channels and neighbouring bands load as one vector. */
struct FilterLanes
{
    alignas (64) std::array<float, numLanes> b0 {}, b1 {}, b2 {}, a1 {}, a2 {};
    alignas (64) std::array<float, numLanes> s1 {}, s2 {};
};

/** The saturation stage of one band for a stretch of samples. */
struct BandDrive
{
    shapes::DriveParams params;
    int satTypeFrom = 0, satTypeTo = 0;
    bool driven = false;
};

/** The saturation stages of all bands spread over the filter lanes. */
struct DriveLanes
{
    alignas (64) std::array<float, numLanes> g {}, outScale {}, blend {}, oneMinusBlend {};
    alignas (64) std::array<int, numLanes> driven {};
    alignas (64) std::array<std::array<int, numLanes>, SaturationType::count> fromIs {}, toIs {};

    /** Bands from numBands on are left undriven. */
    void set (const BandDrive* drives, int numBands) noexcept;
};

struct Kernels
{
    const char* name;

    /** Bands 0..numBands-1 in series over n samples, in place, of channel 0 and (if ch1 is not
        null) channel 1, with constant coefficients. With drive, each driven band saturates its
        input first. The lanes of bands from numBands up to the next multiple of 8 must hold
        identity filters with a cleared state. */
    void (*runBands) (FilterLanes& filters, const DriveLanes* drive, int numBands, float* ch0,
                      float* ch1, int n) noexcept;

    /** The saturation stage of every driven band in turn over samples [start, start + length)
        of each channel. */
    void (*saturate) (float* const* channels, int numChannels, int start, int length,
                      const BandDrive* drives, int numBands) noexcept;
};

/** The versions this processor can run, the most capable first; count() of them. */
struct KernelList
{
    std::array<const Kernels*, 3> kernels {};
    int count = 0;
};

[[nodiscard]] KernelList availableKernels() noexcept;

/** The most capable version this processor can run. */
[[nodiscard]] const Kernels& bestKernels() noexcept;

} // namespace Ovlo::eqkernels
