/*
 * Turns a preset's stored states into one set of band values for a morph position. morphPosition
 * picks the two neighbouring states and the fraction between them. interpolatePoint limits both
 * points with limitToPlayable, blends them, and snaps the frequency to a scale with snapToScale
 * when one is set. The functions keep no state of their own and work only on their arguments.
 */
#include "processor/MorphInterpolation.h"

#include <cmath>

namespace Ovlo
{
// Rows shorter than 12 are zero-filled by aggregate initialisation; snapToScale stops at the -1,
// so those zeros are never read.
const int kScaleIntervals[6][12] {
    { 0, 2, 4, 5, 7, 9, 11, -1 }, // Major
    { 0, 2, 3, 5, 7, 8, 10, -1 }, // Minor
    { 0, 2, 3, 5, 7, 8, 11, -1 }, // Harmonic Min
    { 0, 2, 4, 7, 9, -1 },        // Penta Maj
    { 0, 3, 5, 7, 10, -1 },       // Penta Min
    { 0, 3, 5, 6, 7, 10, -1 },    // Blues
};

float snapToScale (float freq, int key, int scaleType) noexcept
{
    // The negated comparison also returns NaN unchanged, and scaleType 0 (Off) or any value
    // outside the table leaves freq as it is.
    if (scaleType < 1 || scaleType > 6 || ! (freq > 0.0f))
        return freq;

    // This is a MIDI-style note number, 69 at 440 Hz. base is the key one octave below the octave
    // holding the note: 440 Hz in key 0 gives note 69 and base 48, so candidates span 48 to 83 and
    // always include the nearest scale note on both sides.
    const auto note = 69.0 + 12.0 * std::log2 ((double) freq / 440.0);
    const auto base = key + 12.0 * std::floor ((note - key) / 12.0) - 12.0;
    const auto& offsets = kScaleIntervals[scaleType - 1];

    auto best = base;
    auto bestDistance = 1000.0;
    for (const auto octave : { 0.0, 12.0, 24.0 })
        for (int i = 0; i < 12 && offsets[i] >= 0; ++i)
        {
            const auto candidate = base + octave + offsets[i];
            const auto distance = std::abs (note - candidate);
            // Candidates are visited from low to high, and the strict comparison keeps the first
            // of two equally near ones, so a tie goes to the lower note.
            if (distance < bestDistance)
            {
                best = candidate;
                bestDistance = distance;
            }
        }
    return (float) (440.0 * std::pow (2.0, (best - 69.0) / 12.0));
}

EQPoint limitToPlayable (const EQPoint& point) noexcept
{
    EQPoint limited = point;
    limited.freq = juce::jlimit (-100000.0f, 100000.0f, point.freq);
    limited.q = juce::jlimit (0.0f, 1000.0f, point.q);
    limited.gain = juce::jlimit (-1000.0f, 1000.0f, point.gain);
    limited.drive = juce::jlimit (-100.0f, 100.0f, point.drive);
    return limited;
}

MorphPosition morphPosition (float morph, int numStates) noexcept
{
    const auto lastState = numStates - 1;
    // With 3 states, morph 95.25 gives p 1.5, so lower is 1, upper 2 and fraction 0.5. Morph 127
    // gives p 2, and upper is clamped back to 2.
    const auto p = std::clamp (morph / 127.0f, 0.0f, 1.0f) * (float) lastState;
    const auto whole = (int) std::floor (p);
    MorphPosition position;
    position.lower = std::clamp (whole, 0, lastState);
    position.upper = std::clamp (whole + 1, 0, lastState);
    position.fraction = std::clamp (p - (float) position.lower, 0.0f, 1.0f);
    return position;
}

BandValues interpolatePoint (const Preset& preset, int index, const MorphPosition& position,
                             int scaleKey, int scaleType, const MorphScalers& scalers) noexcept
{
    const auto a =
        limitToPlayable (preset.states.getReference (position.lower).getReference (index));
    const auto b =
        limitToPlayable (preset.states.getReference (position.upper).getReference (index));
    const auto t = position.fraction;
    const auto linear = [t] (float from, float to) { return from + t * (to - from); };

    // When both ends are positive the glide is geometric: 100 Hz to 400 Hz at t 0.5 gives 100 x 2
    // = 200 Hz. A zero or negative end falls back to a straight line.
    auto freq = a.freq > 0.0f && b.freq > 0.0f ? a.freq * std::pow (b.freq / a.freq, t)
                                               : linear (a.freq, b.freq);
    if (scaleType != 0 && freq > 0.0f)
        freq = snapToScale (freq, scaleKey, scaleType);

    BandValues band;
    band.freq = freq;
    band.q = scalers.qFactor * linear (a.q, b.q);
    band.gain = scalers.gainScale * linear (a.gain, b.gain);
    band.drive = linear (a.drive, b.drive);
    band.blend = t;
    band.satTypeFrom = a.satType;
    band.satTypeTo = b.satType;
    band.filterType = preset.typeOfPoint (index);
    band.enabled = preset.isPointEnabled (index);
    return band;
}

} // namespace Ovlo
