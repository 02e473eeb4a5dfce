#pragma once

#include "dsp/FilterType.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace Ovlo
{
/** One EQ point of one state: centre frequency in Hz, Q, gain in dB, saturation drive and
    saturation type code (0 "none", 1 "tanh", 2 "softclip", 3 "hardclip", 4 "tube"). */
struct EQPoint
{
    float freq = 1000.0f;
    float q = 1.0f;
    float gain = 0.0f;
    float drive = 0.0f;
    int satType = 0;

    bool operator== (const EQPoint&) const = default;
};

/** A morphing EQ preset: numPoints EQ points in every state, states in morph order.
    Copies are deep except for `modulation`, whose object is shared by reference. */
struct Preset
{
    juce::String name;
    juce::StringArray categoryPath;
    int numPoints = 0;
    juce::Array<juce::Array<EQPoint>> states;
    juce::var modulation; // the modulation state object saved with the preset; void when none
    // Per point, the same in every state; points beyond the end of either are bells and on.
    juce::Array<dsp::FilterType> pointTypes;
    juce::Array<bool> pointEnabled;

    [[nodiscard]] dsp::FilterType typeOfPoint (int index) const noexcept
    {
        return juce::isPositiveAndBelow (index, pointTypes.size()) ? pointTypes.getUnchecked (index)
                                                                   : dsp::FilterType::bell;
    }
    [[nodiscard]] bool isPointEnabled (int index) const noexcept
    {
        return ! juce::isPositiveAndBelow (index, pointEnabled.size())
               || pointEnabled.getUnchecked (index);
    }

    /** True when the morph update can play this preset: at least two states, at least one
        point, and every state holding exactly numPoints points. */
    [[nodiscard]] bool isUsable() const noexcept;
};

/** Document text of a saturation type code; any code outside 1..4 gives "none". */
[[nodiscard]] juce::String saturationTypeToText (int code);

/** Saturation type code of a document text, matched without regard to case ("TUBE" gives 4);
    any text outside the table gives 0. */
[[nodiscard]] int saturationTypeFromText (const juce::String& text);

/** The point brought to what the EQ can play: finite values within generous bounds around the
    factory ranges (20 Hz to 20 kHz, Q 0.1 to 40, -48 to 48 dB, drive 0 to 10, a known type). */
[[nodiscard]] EQPoint playablePoint (const EQPoint& point) noexcept;

/** The document form of a list of points: one object {"freq", "q", "gain", "drive", "satType"}
    per point, numbers widened to double; saturation codes outside 1..4 are "none". */
[[nodiscard]] juce::var pointsToVar (const juce::Array<EQPoint>& points);

/** The longest preset document text read, in bytes, and its deepest nesting of arrays and
    objects (a document with modulation nests seven deep). The length holds a user preset whose
    modulation has 60 envelopes of 1 024 points in the multi-line form a save writes. */
inline constexpr int kMaxPresetDocumentLength = 16 * 1024 * 1024;
inline constexpr int kMaxPresetDocumentNesting = 16;

/** Reads a preset document ({"preset": {...}}). Gives nothing for empty text, text that is not
    a JSON object (or longer or nested deeper than the limits above), or an object without an
    object "preset" member. Numbers that are not finite read as the key's default. Missing keys take
   their defaults ("Unnamed", 0 points, no states; points 1000 Hz, Q 1, 0 dB, drive 0, "none",
    bells that are on; see readPointSettings); a
    state that is not an array reads as an empty state and a point that is not an object as a
    default point. The result's categoryPath is always empty, and nothing checks the point
    counts or value ranges: use Preset::isUsable before playing it. */
[[nodiscard]] std::optional<Preset> parsePresetDocument (const juce::String& text);

} // namespace Ovlo
