#pragma once

#include "modulation/ModulationEngine.h"

namespace Ovlo::bench
{
/** The modulation of a busy session: two LFOs (on morph and gain), one envelope follower (on Q)
    and one MSEG (on drive). */
inline void addBenchModulators (ModulationEngine& engine, bool followerPreFilter)
{
    for (const auto* target : { "morph", "gain" })
    {
        const auto lfo = engine.addLfo();
        engine.addTarget (ModulatorKind::lfo, lfo, target, 0.5f);
    }
    const auto follower = engine.addEnvelopeFollower();
    EnvelopeFollowerConfig config;
    config.filterEnabled = followerPreFilter;
    engine.setEnvelopeFollowerConfig (follower, config);
    engine.addTarget (ModulatorKind::envelopeFollower, follower, "q", 0.5f);
    const auto mseg = engine.addMSEG();
    engine.setMSEGPoints (mseg, { { 0.0f, 0.0f, 3, 0.5f },
                                  { 0.3f, 1.0f, 1, 0.2f },
                                  { 0.7f, 0.4f, 2, 0.0f },
                                  { 1.0f, 0.0f } });
    engine.addTarget (ModulatorKind::mseg, mseg, "drive", 0.5f);
}
} // namespace Ovlo::bench
