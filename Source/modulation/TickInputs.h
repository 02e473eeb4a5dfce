#pragma once

namespace Ovlo
{
/** What one control-rate tick hands to every LFO, step sequencer and MSEG. */
struct TickInputs
{
    float dt = 1.0f / 30.0f; ///< seconds of audio since the previous tick
    double bpm = 120.0;      ///< host tempo, always above 0
    double ppq = -1.0;       ///< host position in quarter notes, -1 when unknown
    bool playing = false;    ///< host transport running

    [[nodiscard]] double beatsPerSecond() const noexcept { return bpm / 60.0; }
    [[nodiscard]] double seconds() const noexcept { return ppq * 60.0 / bpm; }

    /** True when a generator with this sync flag follows the host position in this tick. */
    [[nodiscard]] bool followsTransport (bool transportSync) const noexcept
    {
        return ppq >= 0.0 && transportSync && playing;
    }
};

} // namespace Ovlo
