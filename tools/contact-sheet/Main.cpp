// ovlo-contact-sheet: one PNG per preset category with the magnitude response of every state of
// every factory preset, computed with the EQ's own peaking design (first 24 bands, 48 kHz).
//
// Usage: ovlo-contact-sheet [output folder]   (default: docs/presets)

#include "dsp/PeakingCoefficients.h"
#include "presets/PresetManager.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>
#include <map>

namespace
{
// The filter design and the curve evaluation both use this rate. Only the first kMaxBands points
// of a state enter the response.
constexpr double kSampleRate = 48000.0;
constexpr int kMaxBands = 24;
constexpr double kMinFreq = 20.0;
constexpr double kMaxFreq = 20000.0;
// Plots show from -kRangeDb to +kRangeDb; values outside are clamped to the plot edge.
constexpr float kRangeDb = 24.0f;
constexpr int kColumns = 3;
// A sheet is always kColumns * kPanelWidth = 1320 pixels wide; its height grows by kPanelHeight
// for each row of panels.
constexpr int kPanelWidth = 440;
constexpr int kPanelHeight = 270;
constexpr int kHeaderHeight = 44;

const juce::Colour background (0xff16181d);
const juce::Colour panelBackground (0xff1f232a);
const juce::Colour gridColour (0xff3a404b);
const juce::Colour zeroLineColour (0xff6a7280);
const juce::Colour textColour (0xffe4e7ec);
const juce::Colour dimTextColour (0xff9aa3b0);

// The bands are treated as a cascade, so their linear magnitudes at freq multiply together before
// conversion to dB. Two bands of magnitude 2 give 4, which is about 12.04 dB. An empty state gives
// 0 dB. The 1e-12 floor keeps log10 away from zero and limits the result to -240 dB.
double responseDb (const juce::Array<Ovlo::EQPoint>& state, double freq)
{
    double magnitude = 1.0;

    for (int i = 0; i < juce::jmin (kMaxBands, state.size()); ++i)
    {
        const auto& p = state.getReference (i);
        magnitude *= Ovlo::magnitudeAt (Ovlo::designPeaking (p.freq, p.q, p.gain, kSampleRate),
                                        freq, kSampleRate);
    }

    return 20.0 * std::log10 (juce::jmax (magnitude, 1.0e-12));
}

// First state blue, last state orange-red, in between along the hue circle through violet.
juce::Colour stateColour (int index, int numStates)
{
    // With 3 states, t is 0, 0.5 and 1, giving hues 0.58, 0.805 and 1.03, which wraps to 0.03. A
    // single state gets t = 0.
    const auto t = numStates > 1 ? (float) index / (float) (numStates - 1) : 0.0f;
    const auto hue = std::fmod (0.58f + 0.45f * t, 1.0f);
    return juce::Colour::fromHSV (hue, 0.75f, 0.95f, 1.0f);
}

// Scans every point of every state. Points with drive at or below zero are ignored. The largest
// drive is kept, and each saturation type is listed once, in order of first appearance. If no
// point has positive drive, the result is "clean".
juce::String describeDrive (const Ovlo::Preset& preset)
{
    float maxDrive = 0.0f;
    juce::StringArray types;

    for (const auto& state : preset.states)
    {
        for (const auto& point : state)
        {
            if (point.drive <= 0.0f)
                continue;

            maxDrive = juce::jmax (maxDrive, point.drive);
            types.addIfNotAlreadyThere (Ovlo::saturationTypeToText (point.satType));
        }
    }

    if (maxDrive <= 0.0f)
        return "clean";

    // The maximum drive is printed with two decimals, so 0.5 appears as "0.50".
    return "drive up to " + juce::String (maxDrive, 2) + " (" + types.joinIntoString (", ") + ")";
}

/** The response plot of a panel: log frequency from left to right, gain up to +-kRangeDb. */
struct Plot
{
    juce::Rectangle<float> area;

    // Log mapping: t = ln(f / 20) / ln(1000). 20 Hz lands on the left edge and 20 kHz on the right
    // edge. About 632 Hz, the geometric middle, lands at the centre. Frequencies outside the range
    // are not clamped.
    float xFor (double freq) const
    {
        const auto t = std::log (freq / kMinFreq) / std::log (kMaxFreq / kMinFreq);
        return area.getX() + (float) t * area.getWidth();
    }

    // 0 dB sits on the centre line. +12 dB is a quarter of the height below the top, and anything
    // beyond +-24 dB is pinned to the edge.
    float yFor (double db) const
    {
        const auto clamped = juce::jlimit (-(double) kRangeDb, (double) kRangeDb, db);
        return area.getCentreY() - (float) (clamped / kRangeDb) * area.getHeight() * 0.5f;
    }
};

void drawGrid (juce::Graphics& g, const Plot& plot)
{
    const auto& area = plot.area;
    g.setFont (juce::Font (10.0f));

    // Labels from 1000 Hz upward are divided by 1000 and given a "k" suffix; lower ones are
    // printed as whole hertz.
    for (const auto freq : { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 })
    {
        g.setColour (gridColour);
        g.drawVerticalLine (juce::roundToInt (plot.xFor (freq)), area.getY(), area.getBottom());

        g.setColour (dimTextColour);
        const auto label =
            freq >= 1000.0 ? juce::String (freq / 1000.0) + "k" : juce::String ((int) freq);
        g.drawText (
            label,
            juce::Rectangle<float> (plot.xFor (freq) - 20.0f, area.getBottom(), 40.0f, 12.0f),
            juce::Justification::centred);
    }

    for (const auto db : { -24.0, -12.0, 0.0, 12.0, 24.0 })
    {
        g.setColour (db == 0.0 ? zeroLineColour : gridColour);
        g.drawHorizontalLine (juce::roundToInt (plot.yFor (db)), area.getX(), area.getRight());

        g.setColour (dimTextColour);
        // The dB labels sit in the 26-pixel margin that drawPanel trims off the left of the plot.
        g.drawText (
            juce::String ((int) db),
            juce::Rectangle<float> (area.getX() - 28.0f, plot.yFor (db) - 6.0f, 24.0f, 12.0f),
            juce::Justification::centredRight);
    }
}

/** One curve a state, the first and last drawn thicker. */
void drawCurves (juce::Graphics& g, const Plot& plot, const Ovlo::Preset& preset)
{
    // Takes one sample per pixel column. Column x maps to 20 * 1000^(x / width) Hz, which is the
    // inverse of Plot::xFor, so column 0 is 20 Hz and the last column is 20 kHz. Later states are
    // stroked over earlier ones.
    const auto numStates = preset.states.size();
    const auto numColumns = juce::roundToInt (plot.area.getWidth());

    for (int s = 0; s < numStates; ++s)
    {
        juce::Path curve;

        for (int x = 0; x <= numColumns; ++x)
        {
            const auto freq = kMinFreq * std::pow (kMaxFreq / kMinFreq, (double) x / numColumns);
            const auto point =
                juce::Point<float> (plot.area.getX() + (float) x,
                                    plot.yFor (responseDb (preset.states.getReference (s), freq)));
            if (x == 0)
                curve.startNewSubPath (point);
            else
                curve.lineTo (point);
        }

        g.setColour (stateColour (s, numStates));
        g.strokePath (curve, juce::PathStrokeType (s == 0 || s == numStates - 1 ? 2.0f : 1.3f));
    }
}

/** One swatch a state, first to last. */
void drawLegend (juce::Graphics& g, juce::Rectangle<int> legend, int numStates)
{
    // The first 26 pixels are skipped to line the legend up with the plot's left margin. Each
    // state then gets a 14-pixel swatch between "state 0" and the last index. Five states show
    // five swatches followed by "4".
    legend.removeFromLeft (26);
    g.setFont (juce::Font (10.0f));
    g.setColour (dimTextColour);
    g.drawText ("state 0", legend.removeFromLeft (44), juce::Justification::centredLeft);

    for (int s = 0; s < numStates; ++s)
    {
        g.setColour (stateColour (s, numStates));
        g.fillRect (legend.removeFromLeft (14).reduced (1, 3));
    }

    g.setColour (dimTextColour);
    g.drawText (juce::String (numStates - 1), legend.withTrimmedLeft (4),
                juce::Justification::centredLeft);
}

void drawPanel (juce::Graphics& g, juce::Rectangle<int> area, const Ovlo::Preset& preset)
{
    g.setColour (panelBackground);
    g.fillRoundedRectangle (area.toFloat().reduced (4.0f), 6.0f);

    // From the top down, the panel holds a 20-pixel title, a 16-pixel summary line and a 4-pixel
    // gap. From the bottom up, it holds the legend and a 14-pixel strip for the frequency labels;
    // the plot takes what remains.
    auto inner = area.reduced (14, 10);
    g.setColour (textColour);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (preset.name, inner.removeFromTop (20), juce::Justification::centredLeft);

    g.setColour (dimTextColour);
    g.setFont (juce::Font (12.0f));
    g.drawText (juce::String (preset.numPoints) + " points, " + juce::String (preset.states.size())
                    + " states, " + describeDrive (preset),
                inner.removeFromTop (16), juce::Justification::centredLeft);

    inner.removeFromTop (4);
    const auto legend = inner.removeFromBottom (14);
    inner.removeFromBottom (14); // frequency labels
    const Plot plot { inner.withTrimmedLeft (26).toFloat() };

    drawGrid (g, plot);
    drawCurves (g, plot, preset);
    drawLegend (g, legend, preset.states.size());
}

juce::String fileNameForCategory (const juce::String& category)
{
    // Spaces and slashes become hyphens after lowercasing, so "Mix / Bus" becomes "mix---bus.png".
    return category.toLowerCase().replaceCharacters (" /", "--") + ".png";
}

bool writeSheet (const juce::File& folder, const juce::String& category,
                 const juce::Array<const Ovlo::Preset*>& presets)
{
    // Rounds the row count up. Seven presets need 3 rows, giving an image of 1320 by 44 + 3 * 270
    // = 854 pixels. Panel i goes in column i % 3 of row i / 3.
    const auto rows = (presets.size() + kColumns - 1) / kColumns;
    juce::Image image (juce::Image::ARGB, kColumns * kPanelWidth,
                       kHeaderHeight + rows * kPanelHeight, true);

    {
        // The drawing context lives only in this block, so it is released before the image is
        // encoded.
        juce::Graphics g (image);
        g.fillAll (background);
        g.setColour (textColour);
        g.setFont (juce::Font (22.0f, juce::Font::bold));
        g.drawText (category + " (" + juce::String (presets.size()) + " presets)",
                    juce::Rectangle<int> (16, 0, image.getWidth() - 32, kHeaderHeight),
                    juce::Justification::centredLeft);
        g.setFont (juce::Font (12.0f));
        g.setColour (dimTextColour);
        // Shares the header rectangle with the title but is right-justified, so the two texts sit
        // at opposite ends.
        g.drawText ("magnitude response of the first 24 bands at 48 kHz, 20 Hz - 20 kHz, +/-24 dB",
                    juce::Rectangle<int> (16, 0, image.getWidth() - 32, kHeaderHeight),
                    juce::Justification::centredRight);

        for (int i = 0; i < presets.size(); ++i)
        {
            const juce::Rectangle<int> area ((i % kColumns) * kPanelWidth,
                                             kHeaderHeight + (i / kColumns) * kPanelHeight,
                                             kPanelWidth, kPanelHeight);
            drawPanel (g, area, *presets[i]);
        }
    }

    const auto file = folder.getChildFile (fileNameForCategory (category));
    // FileOutputStream appends to an existing file, so the old sheet is removed first. Without
    // this, the new PNG would be written after the old bytes.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << " (" << presets.size() << " presets)\n";
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    // A relative argument is resolved against the working directory. With no argument,
    // docs/presets is used.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (
        argc > 1 ? juce::String (argv[1]) : juce::String ("docs/presets"));

    // Succeeds when the folder already exists, so repeated runs overwrite sheets in place.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    Ovlo::PresetManager manager;
    // The map only groups presets; the keys come out sorted there. This list keeps the order in
    // which categories first appear, and sheets are written in that order.
    juce::StringArray categories; // in order of first appearance in the library
    std::map<juce::String, juce::Array<const Ovlo::Preset*>> byCategory;

    for (int i = 0; i < manager.getNumPresets(); ++i)
    {
        const auto* preset = manager.getPreset (i);
        // Categories are joined with " / ", which fileNameForCategory later turns into "---" in
        // the file name.
        const auto category = preset->categoryPath.joinIntoString (" / ");
        categories.addIfNotAlreadyThere (category);
        byCategory[category].add (preset);
    }

    // Stops at the first sheet that cannot be written and returns 1; sheets already written stay
    // on disk.
    for (const auto& category : categories)
        if (! writeSheet (folder, category, byCategory[category]))
            return 1;

    return 0;
}
