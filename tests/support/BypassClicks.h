#pragma once

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace Ovlo::test
{
/** A 240 Hz sine with bypass switched on at `bypassOn` and off again at `bypassOff` (sample
    positions), and what a listener would hear of the switch. */
struct BypassSwitchRun
{
    static constexpr double sampleRate = 48000.0;
    static constexpr double frequency = 240.0;
    static constexpr float amplitude = 0.5f;
    static constexpr int period = 200;  // samples of one cycle
    static constexpr int settle = 4800; // 0.1 s for the EQ's own start, left out of the measure
    static constexpr int fadeAllowance = 1440; // 30 ms, twice the longest fade allowed
    // Whole cycles, and whole blocks of any power of two up to 256.
    static constexpr int bypassOn = 19200;
    static constexpr int bypassOff = 38400;
    static constexpr int length = 64000;

    static std::vector<float> makeInput (int channel)
    {
        std::vector<float> input ((size_t) length);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = amplitude
                       * (float) std::sin (2.0 * 3.14159265358979323846 * frequency * (double) i
                                               / sampleRate
                                           + 0.7 * channel);
        return input;
    }

    static float largestStep (const std::vector<float>& signal, int begin, int end)
    {
        float largest = 0.0f;
        for (int i = std::max (begin, 1); i < end; ++i)
            largest = std::max (largest, std::abs (signal[(size_t) i] - signal[(size_t) i - 1]));
        return largest;
    }

    /** Empty when the switch was clean: no sample-to-sample step beyond twice the largest of the
        processed and the bypassed signal's own, and, once the fade is over, exactly the input
        delayed by `latency`. Otherwise what went wrong. */
    static std::string checkOutput (const std::vector<float>& input,
                                    const std::vector<float>& output, int latency)
    {
        std::ostringstream problems;
        const auto normal = std::max (largestStep (output, settle, bypassOn),
                                      largestStep (output, bypassOn + fadeAllowance, bypassOff));
        const auto largest = largestStep (output, settle, length);

        if (! (largest <= 2.0f * normal))
            problems << "largest step " << largest << " is " << largest / normal
                     << " times the normal " << normal << "; ";

        for (int i = bypassOn + fadeAllowance; i < bypassOff; ++i)
            if (output[(size_t) i] != input[(size_t) (i - latency)])
            {
                problems << "bypassed sample " << i << " is " << output[(size_t) i]
                         << " instead of the input's " << input[(size_t) (i - latency)] << "; ";
                break;
            }

        // The processed signal repeats every cycle: after the switch back it is what it was.
        static_assert (bypassOff % period == 0 && bypassOff + bypassOn <= length);
        constexpr auto shift = bypassOff;
        for (int i = bypassOff + settle; i < bypassOff + bypassOn; ++i)
            if (! (std::abs (output[(size_t) i] - output[(size_t) (i - shift)]) < 1.0e-3f))
            {
                problems << "sample " << i << " after bypass is " << output[(size_t) i]
                         << " instead of " << output[(size_t) (i - shift)] << "; ";
                break;
            }

        return problems.str();
    }
};

} // namespace Ovlo::test
