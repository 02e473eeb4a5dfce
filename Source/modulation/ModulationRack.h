#pragma once

#include "modulation/ModulatorKinds.h"

#include <cstdint>
#include <vector>

namespace Ovlo
{
/** What the audio thread runs of the modulation: per kind, the running records in creation order
    and the resolved routes that read them. ModulationEngine builds a rack for every edit. */
struct ModulationRack
{
    template <typename Runner>
    struct Voice
    {
        Runner runner;
        std::uint64_t serial; ///< identifies the modulator across racks
    };

    struct Route
    {
        int index;  ///< into the lane's voices
        int target; ///< SoundTarget
        float depth;
    };

    template <typename Kind>
    struct Lane
    {
        std::vector<Voice<typename Kind::Runner>> voices;
        std::vector<Route> routes;

        /** The record of the modulator with this serial, or null. */
        [[nodiscard]] const typename Kind::Runner* find (std::uint64_t serial) const noexcept
        {
            for (const auto& voice : voices)
                if (voice.serial == serial)
                    return &voice.runner;
            return nullptr;
        }
    };

    AllModulatorKinds::Tuple<Lane> lanes;
    std::uint64_t preparation = 0; ///< the engine's prepare() count when the rack was built

    template <typename Kind>
    [[nodiscard]] Lane<Kind>& lane() noexcept
    {
        return std::get<Lane<Kind>> (lanes);
    }
    template <typename Kind>
    [[nodiscard]] const Lane<Kind>& lane() const noexcept
    {
        return std::get<Lane<Kind>> (lanes);
    }

    /** Carries the moving parts of every modulator that `previous` also runs over into this rack.
        Never allocates. */
    void continueFrom (ModulationRack& previous) noexcept
    {
        const auto samePreparation = previous.preparation == preparation;
        AllModulatorKinds::forEach (
            [&] (auto tag)
            {
                using Kind = typename decltype (tag)::type;
                auto& from = previous.lane<Kind>().voices;
                // Both lists are in creation order, so serials rise and one pass finds every pair.
                size_t j = 0;
                for (auto& voice : lane<Kind>().voices)
                {
                    while (j < from.size() && from[j].serial < voice.serial)
                        ++j;
                    if (j < from.size() && from[j].serial == voice.serial)
                        Kind::carryOver (from[j].runner, voice.runner, samePreparation);
                }
            });
    }

    /** The routed outputs summed per sound target, kind by kind in routing order. */
    void sumOutputs (float (&sums)[numSoundTargets]) const noexcept
    {
        AllModulatorKinds::forEach (
            [&] (auto tag)
            {
                using Kind = typename decltype (tag)::type;
                const auto& kindLane = lane<Kind>();
                for (const auto& route : kindLane.routes)
                    sums[route.target] +=
                        Kind::output (kindLane.voices[(size_t) route.index].runner) * route.depth;
            });
    }
};

} // namespace Ovlo
