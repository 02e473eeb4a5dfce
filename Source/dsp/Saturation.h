#pragma once

#include <juce_core/juce_core.h>

namespace Ovlo
{
/** Saturation type codes as the EQ stores them; presets store the matching text
    (saturationTypeToText and saturationTypeFromText in presets/Preset.h). */
namespace SaturationType
{
constexpr int none = 0;
constexpr int tanh = 1;
constexpr int softclip = 2;
constexpr int hardclip = 3;
constexpr int tube = 4;
constexpr int count = 5;
} // namespace SaturationType

/** One shape applied to an already driven sample d. Codes outside 0..4 behave as "none".
    "tanh" is the rational approximation d(d^2 + 27) / (9d^2 + 27), limited to +-1 beyond |d| = 4;
    "tube" is that curve for d >= 0 and twice it at d/2 below zero (limit -2). */
[[nodiscard]] float saturationShape (int type, float d) noexcept;

/** The saturation stage of one band for a sample x. drive is the band's drive already multiplied
    by the global drive scale; below 0.001 (or NaN) x comes back unchanged. Otherwise, with
    g = 1 + 5 drive, the result is
        (shapeFrom (g x) (1 - blend) + shapeTo (g x) blend) x (1 + drive) / g,
    with (1 + drive) / g formed once; so every shape has a small-signal gain of 1 + drive. */
[[nodiscard]] float saturateSample (float x, float drive, float blend, int satTypeFrom,
                                    int satTypeTo) noexcept;

} // namespace Ovlo
