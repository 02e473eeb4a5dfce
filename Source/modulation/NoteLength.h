#pragma once

#include <array>

namespace Ovlo
{
/** Note lengths in quarter notes, 1/32 up to four bars of 4/4, shared by every tempo-synced
    modulator. */
inline constexpr std::array<double, 8> noteLengthBeats {
    0.125, 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0
};

/** Clamps a stored note-length index to the table. */
[[nodiscard]] constexpr int clampNoteIndex (int index) noexcept
{
    return index < 0 ? 0 : (index > 7 ? 7 : index);
}

/** Length in quarter notes of a note-length index, clamped to the table first. */
[[nodiscard]] constexpr double noteLengthFor (int index) noexcept
{
    return noteLengthBeats[(size_t) clampNoteIndex (index)];
}

} // namespace Ovlo
