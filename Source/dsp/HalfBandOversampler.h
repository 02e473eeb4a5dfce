#pragma once

#include "dsp/VectorMath.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace juce::dsp
{
template <typename SampleType>
class Oversampling;
}

namespace Ovlo
{
/** Oversampling by 2, 4, 8 or 16 for one or two channels: a cascade of 2x stages, each a half-band
    lowpass made of two branches of first-order allpass sections (polyphase IIR), designed by the
    framework's half-band design at maximum quality, followed by a first-order Thiran allpass that
    rounds the latency up to whole samples. Coefficients, arithmetic, the order of every operation
    and the flushing of tiny states after each call are those of juce::dsp::Oversampling with the
    same settings, so both give the same samples; this one runs the two channels and the two
    branches of a stage as the four lanes of one vector, with its states in registers.

    A second, dry signal may ride along: it passes up and straight down again through the same
    filters, in four lanes of its own next to the processed signal's, so that a dry path gets
    exactly the processed path's delay and phase for a fraction of a second oversampler's cost.

    Threads: prepare() allocates (audio stopped); everything else runs on the audio thread and
    neither allocates nor waits. */
class HalfBandOversampler
{
public:
    static constexpr int maxStages = 4, maxChannels = 2;

    HalfBandOversampler();
    ~HalfBandOversampler();

    /** For the tests that hold the whole product against the implementation this class replaces:
        while set, prepare() builds a juce::dsp::Oversampling with the same settings and every
        call runs it instead (its latency included). Off by default. */
    static void setFrameworkInstead (bool shouldUseFramework) noexcept;

    /** numStages 1..4 (2x..16x), for blocks up to maximumBlockSize base-rate samples. Resets. */
    void prepare (int numStages, int maximumBlockSize);

    /** Clears every state: the next block starts from silence. */
    void reset() noexcept;
    /** Clears the dry signal's states only. */
    void resetDry() noexcept;

    [[nodiscard]] bool isPrepared() const noexcept { return ! buffers[0][0].empty(); }
    [[nodiscard]] int getFactor() const noexcept { return 1 << numStages; }

    /** The latency in whole base-rate samples, the fractional delay included (0 before prepare). */
    [[nodiscard]] float getLatencySamples() const noexcept { return latency; }

    /** Up-samples numSamples (at most the prepared block size) of 1 or 2 channels into the
        oversampled buffers, which getUpsampled() then exposes for factor x numSamples samples.
        A non-null dry (as many channels) is up-sampled alongside; the processDown() that follows
        must then be given it too, and writes its down-sampled samples back into it. */
    void processUp (const float* const* input, int numChannels, int numSamples,
                    float* const* dry = nullptr) noexcept;

    [[nodiscard]] float* getUpsampled (int channel) noexcept
    {
        return framework != nullptr ? frameworkUpsampled[(size_t) channel]
                                    : buffers[(size_t) numStages - 1][(size_t) channel].data();
    }

    /** Down-samples the oversampled buffers into numSamples base-rate samples of `output`, and
        the dry signal's, when given, into `dry`. */
    void processDown (float* const* output, int numChannels, int numSamples,
                      float* const* dry = nullptr) noexcept;

private:
    static constexpr int maxRows = 4; // allpass sections per branch

    /** The sections of one 2x filter: row r holds the r-th section of the direct branch in lanes
        0 and 1 (channels 0 and 1) and of the delayed branch in lanes 2 and 3. When the direct
        branch has one section more, the delayed lanes skip the last row. */
    struct Stage
    {
        std::array<vec::Float4, maxRows> alpha {};
        vec::Int4 skipLastRow {};
        int rows = 0;
    };

    /** Everything one signal's pass through the cascade remembers. */
    struct States
    {
        std::array<std::array<vec::Float4, maxRows>, maxStages> up {}, down {};
        std::array<vec::Float2, maxStages> downDelay {}; // each down stage's delayed-branch output
        vec::Float2 thiranInput {}, thiranOutput {};
    };

    static void designStage (Stage& stage, float transitionWidth, float stopbandDb);
    /** in and out hold four channels: the processed signal's two, then the dry signal's two
        (read and written only withDry). */
    void runUp (int stage, const float* const* in, bool withDry, int numChannels,
                int numSamples) noexcept;
    void runDown (int stage, float* const* out, bool withDry, int numChannels,
                  int numSamples) noexcept;
    /** Whether the dry signal's up pass would repeat the processed signal's bit for bit: the
        same samples, and the same up states. */
    [[nodiscard]] bool isSameSignal (const float* const* input, const float* const* dryIn,
                                     int numChannels, int numSamples) const noexcept;
    void applyThiran (States& states, float* out0, float* out1, int numSamples) noexcept;
    static void restoreSecondChannel (States& states, const States& saved) noexcept;

    int numStages = 1;
    float latency = 0.0f;
    float thiranAlpha = 0.0f;
    bool thiranActive = false;

    std::array<Stage, maxStages> upStages, downStages;
    States wet, dry;

    // buffers[k][c]: channel c after up stage k, at 2^(k+1) times the base rate.
    std::array<std::array<std::vector<float>, maxChannels>, maxStages> buffers, dryBuffers;

    static std::atomic<bool> frameworkInstead;
    std::unique_ptr<juce::dsp::Oversampling<float>> framework, frameworkDry;
    std::array<float*, maxChannels> frameworkUpsampled {};
};

} // namespace Ovlo
