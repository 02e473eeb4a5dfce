#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Ovlo
{
/** One routing of a modulator: a target identifier and an unclamped depth. Identifiers other than
    the four sound targets are kept, saved and returned, but move nothing. */
struct ModulatorTarget
{
    std::string targetId;
    float depth = 0.0f;

    bool operator== (const ModulatorTarget& other) const
    {
        return targetId == other.targetId && depth == other.depth;
    }
};

using ModulatorTargets = std::vector<ModulatorTarget>;

/** The four targets that act on sound, in the order of the offsets. */
enum class SoundTarget
{
    morph,
    gain,
    q,
    drive
};

inline constexpr int numSoundTargets = 4;

/** The sound target an identifier names: exact match of "morph", "gain", "q" or "drive". */
[[nodiscard]] inline std::optional<SoundTarget> soundTargetFor (const std::string& targetId)
{
    if (targetId == "morph")
        return SoundTarget::morph;
    if (targetId == "gain")
        return SoundTarget::gain;
    if (targetId == "q")
        return SoundTarget::q;
    if (targetId == "drive")
        return SoundTarget::drive;
    return std::nullopt;
}

} // namespace Ovlo
