/*
 * Tests pin the factory preset library that a PresetManager builds from the embedded
 * PresetBinaryData resources: how many presets there are, their order, names, categories, point
 * and state counts, and value ranges. The factoryLibrary table is the expected library, and tests
 * walk it row by row against manager index i and PresetBinaryData::originalFilenames[i], so a
 * preset added or removed without its row shifts every later comparison. Other tests check exact
 * name lookup, the var list built by getPresetList, reloading, one preset's exact values, how a
 * category path comes from a file name, and where the user presets folder sits under HOME.
 */
#include "presets/PresetManager.h"

#include "PresetBinaryData.h"
#include "support/PresetLibraryAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

using namespace Ovlo;

namespace
{
// One expected factory preset, compared field by field with what PresetManager loaded at the same
// index.
struct LibraryEntry
{
    // Resource file name; the part before its last "--" gives the category path, as
    // CategoryPathComesFromTheFileName shows.
    const char* fileName;
    // Read as UTF-8 when compared with the loaded name.
    const char* name;
    const char* category;
    // Number of EQ points in each state of the preset.
    int numPoints;
    // Number of states the preset holds, compared with preset->states.size().
    int numStates;
};

// The factory library in library order (ascending byte order of the file names).
// clang-format off
const std::vector<LibraryEntry> factoryLibrary {
    { "Bass--808-character.json", "808 Character", "Bass", 8, 5 },
    { "Bass--electric-bass.json", "Electric Bass Presence", "Bass", 16, 5 },
    { "Bass--growl-sweep.json", "Bass Growl", "Bass", 4, 10 },
    { "Bass--harmonic-sweep.json", "Harmonic Sweep", "Bass", 6, 7 },
    { "Bass--sub-bass-enhancer.json", "Sub Bass Enhancer", "Bass", 16, 5 },
    { "Bass--sub-harmonics.json", "Sub Harmonics", "Bass", 6, 5 },
    { "Bass--synth-bass-growl.json", "Synth Bass Growl", "Bass", 16, 5 },
    { "Bass--upright-bass.json", "Upright Bass Warmth", "Bass", 16, 5 },
    { "Bass-808-shaper.json", "808 Bass Shaper", "General", 16, 5 },
    { "Creative--am-radio.json", "AM Radio", "Creative", 10, 5 },
    { "Creative--bit-crusher.json", "Bit Crusher Sim", "Creative", 12, 4 },
    { "Creative--broken-speaker.json", "Broken Speaker", "Creative", 10, 4 },
    { "Creative--comb-filter.json", "Comb Filter", "Creative", 24, 6 },
    { "Creative--feedback-sim.json", "Feedback Simulator", "Creative", 6, 8 },
    { "Creative--filter-sweep.json", "Filter Sweep", "Creative", 8, 7 },
    { "Creative--industrial.json", "Industrial", "Creative", 16, 4 },
    { "Creative--lofi-to-hifi.json", "Lo-Fi to Hi-Fi", "Creative", 12, 6 },
    { "Creative--resonator.json", "Resonator", "Creative", 24, 4 },
    { "Creative--robotic.json", "Robotic", "Creative", 8, 12 },
    { "Creative--shimmer.json", "Shimmer", "Creative", 16, 5 },
    { "Creative--spectral-freeze.json", "Spectral Freeze", "Creative", 20, 6 },
    { "Creative--spectral-inversion.json", "Spectral Inversion", "Creative", 8, 5 },
    { "Creative--spectral-tilt.json", "Spectral Tilt", "Creative", 8, 5 },
    { "Creative--underwater.json", "Underwater", "Creative", 8, 4 },
    { "Drums--808-enhancer.json", "808 Enhancer", "Drums", 8, 4 },
    { "Drums--drums-loop-morphs.json", "Drum Loop Morphs", "Drums", 16, 16 },
    { "Drums--hihat-shimmer.json", "Hi-Hat Shimmer", "Drums", 8, 5 },
    { "Drums--kick-scultor.json", "Kick Sculptor", "Drums", 16, 16 },
    { "Drums--overhead-enhancer.json", "Overhead Enhancer", "Drums", 10, 4 },
    { "Drums--parallel-crush.json", "Parallel Crush", "Drums", 12, 5 },
    { "Drums--resonant-shells.json", "Resonant Shells", "Drums", 8, 5 },
    { "Drums--room-shaper.json", "Room Shaper", "Drums", 10, 5 },
    { "Drums--snare-sculptor.json", "Snare Sculptor", "Drums", 16, 16 },
    { "Drums--tom-body.json", "Tom Body", "Drums", 6, 8 },
    { "Drums--transient-attack.json", "Transient Attack", "Drums", 8, 5 },
    { "General--basic-4band-morph.json", "Basic 4-Band Morph", "General", 4, 5 },
    { "General--body-vs-presence.json", "Body vs Presence", "General", 5, 5 },
    { "General--focus-sweep.json", "Focus Sweep", "General", 3, 8 },
    { "General--frequency-sweep.json", "Frequency Sweep", "General", 2, 12 },
    { "General--gentle-tilt.json", "Gentle Tilt", "General", 4, 5 },
    { "General--low-pass-to-high-pass-morph.json", "Low-Pass to High-Pass Morph", "General", 6, 7 },
    { "General--mud-to-clarity.json", "Mud to Clarity", "General", 5, 4 },
    { "General--resonant-peak.json", "Resonant Peak", "General", 3, 6 },
    { "General--resonate-16-band.json", "Resonate 16-Band", "General", 16, 5 },
    { "General--spectrum-focus.json", "Spectrum Focus", "General", 6, 5 },
    { "General--top-loop-shaper.json", "Top Loop Shaper", "General", 16, 16 },
    { "General--vintage-rolloff.json", "Vintage Rolloff", "General", 5, 4 },
    { "Genre--ambient.json", "Ambient", "Genre", 6, 5 },
    { "Genre--drum-and-bass.json", "Drum and Bass", "Genre", 7, 5 },
    { "Genre--dubstep.json", "Dubstep", "Genre", 7, 5 },
    { "Genre--edm-big-room.json", "EDM Big Room", "Genre", 6, 5 },
    { "Genre--future-bass.json", "Future Bass", "Genre", 6, 5 },
    { "Genre--house.json", "House", "Genre", 6, 5 },
    { "Genre--lo-fi.json", "Lo-Fi", "Genre", 6, 5 },
    { "Genre--synthwave.json", "Synthwave", "Genre", 6, 5 },
    { "Genre--techno.json", "Techno", "Genre", 6, 5 },
    { "Genre--trance.json", "Trance", "Genre", 6, 5 },
    { "Guitars--acoustic-body.json", "Acoustic Body", "Guitars", 5, 5 },
    { "Guitars--cabinet-morph.json", "Cabinet Morph", "Guitars", 8, 6 },
    { "Guitars--clean-to-driven.json", "Clean to Driven", "Guitars", 6, 5 },
    { "Guitars--mid-scoop.json", "Mid Scoop", "Guitars", 5, 5 },
    { "Guitars--presence-bite.json", "Presence Bite", "Guitars", 6, 5 },
    { "Guitars--solo-presence.json", "Solo Presence", "Guitars", 5, 5 },
    { "Guitars--wah-sweep.json", "Wah Sweep", "Guitars", 2, 9 },
    { "Instruments--brass-bite.json", "Brass Bite", "Instruments", 4, 5 },
    { "Instruments--electric-keys.json", "Electric Keys", "Instruments", 4, 5 },
    { "Instruments--filter-sweep.json", "Filter Sweep Keys", "Instruments", 4, 7 },
    { "Instruments--organ-growl.json", "Organ Growl", "Instruments", 5, 5 },
    { "Instruments--pad-warmth.json", "Pad Warmth", "Instruments", 4, 5 },
    { "Instruments--piano-presence.json", "Piano Presence", "Instruments", 5, 5 },
    { "Instruments--pluck-attack.json", "Pluck Attack", "Instruments", 4, 5 },
    { "Instruments--resonant-sweep.json", "Resonant Sweep", "Instruments", 2, 9 },
    { "Instruments--string-shimmer.json", "String Shimmer", "Instruments", 4, 5 },
    { "Instruments--vowel-morph.json", "Vowel Morph", "Instruments", 3, 6 },
    { "Mix and Master--air-presence.json", "Air & Presence", "Mix and Master", 8, 5 },
    { "Mix and Master--analog-glue.json", "Analog Glue", "Mix and Master", 6, 5 },
    { "Mix and Master--console-warmth.json", "Console Warmth", "Mix and Master", 10, 5 },
    { "Mix and Master--glue-bus.json", "Glue Bus", "Mix and Master", 8, 5 },
    { "Mix and Master--harshness-tamer.json", "Harshness Tamer", "Mix and Master", 8, 5 },
    { "Mix and Master--loudness-contour.json", "Loudness Contour", "Mix and Master", 8, 5 },
    { "Mix and Master--master-polish.json", "Master Polish", "Mix and Master", 12, 5 },
    { "Mix and Master--mid-scoop-focus.json", "Mid Scoop / Focus", "Mix and Master", 8, 5 },
    { "Mix and Master--spectrum-sweep.json", "Spectrum Sweep", "Mix and Master", 8, 6 },
    { "Mix and Master--sub-to-punch.json", "Sub to Punch", "Mix and Master", 8, 5 },
    { "Mix and Master--tape-character.json", "Tape Character", "Mix and Master", 10, 5 },
    { "Mix and Master--tilt-eq.json", "Tilt EQ", "Mix and Master", 10, 7 },
    { "Piano--bright-modern.json", "Bright Modern", "Piano", 6, 5 },
    { "Piano--concert-grand.json", "Concert Grand", "Piano", 6, 5 },
    { "Piano--lofi-tape.json", "Lo-Fi Tape", "Piano", 5, 5 },
    { "Piano--mix-cut-through.json", "Mix Cut-Through", "Piano", 6, 5 },
    { "Piano--shimmer-sweep.json", "Shimmer Sweep", "Piano", 4, 6 },
    { "Piano--warm-vintage.json", "Warm Vintage", "Piano", 5, 5 },
    { "Strings--cello-body.json", "Cello Body", "Strings", 5, 5 },
    { "Strings--cinematic-swell.json", "Cinematic Swell", "Strings", 8, 6 },
    { "Strings--orchestral-warm-bright.json", "Orchestral Warm to Bright", "Strings", 6, 5 },
    { "Strings--resonance-bloom.json", "Resonance Bloom", "Strings", 4, 5 },
    { "Strings--rosin-texture.json", "Rosin Texture", "Strings", 6, 5 },
    { "Strings--solo-violin.json", "Solo Violin", "Strings", 5, 5 },
    { "Synths--lead-presence.json", "Lead Presence", "Synths", 5, 5 },
    { "Synths--pad-evolution.json", "Pad Evolution", "Synths", 5, 6 },
    { "Synths--pluck-attack.json", "Pluck Attack Synth", "Synths", 4, 5 },
    { "Synths--resonant-filter-sweep.json", "Resonant Filter Sweep", "Synths", 3, 10 },
    { "Synths--sub-bass-focus.json", "Sub Bass Focus", "Synths", 4, 5 },
    { "Synths--supersaw-sculptor.json", "Supersaw Sculptor", "Synths", 6, 5 },
    { "Vocals--background-shaper.json", "Background Vocal Shaper", "Vocals", 8, 5 },
    { "Vocals--de-esser.json", "Vocal De-Esser", "Vocals", 8, 5 },
    { "Vocals--formant-sweep.json", "Formant Sweep", "Vocals", 6, 12 },
    { "Vocals--glitch.json", "Vocal Glitch", "Vocals", 12, 12 },
    { "Vocals--presence-boost.json", "Vocal Presence", "Vocals", 6, 4 },
    { "Vocals--radio-ready.json", "Radio Ready", "Vocals", 10, 5 },
    { "Vocals--resonant-character.json", "Resonant Character", "Vocals", 6, 5 },
    { "Vocals--telephone-lofi.json", "Telephone Lo-Fi", "Vocals", 10, 5 },
    { "Vocals--vintage-mic.json", "Vintage Mic Character", "Vocals", 8, 5 },
    { "Vocals--vovcal-formants.json", "Vowel Formants", "Vocals", 16, 5 },
    { "Vocals--warmth.json", "Vocal Warmth", "Vocals", 6, 4 },
    { "Woodwinds--breath-and-air.json", "Breath & Air", "Woodwinds", 5, 5 },
    { "Woodwinds--classical-to-jazz.json", "Classical to Jazz", "Woodwinds", 5, 5 },
    { "Woodwinds--reed-character.json", "Reed Character", "Woodwinds", 4, 5 },
    { "Woodwinds--reed-resonance.json", "Reed Resonance", "Woodwinds", 6, 5 },
    { "Woodwinds--solo-spotlight.json", "Solo Spotlight", "Woodwinds", 6, 5 },
    { "Woodwinds--warmth-to-presence.json", "Warmth to Presence", "Woodwinds", 5, 5 },
};
// clang-format on
} // namespace

// Index i of the manager, row i of the table and resource i must all describe the same preset.
TEST (PresetLibrary, HoldsEveryFactoryPresetInFileNameOrder)
{
    const PresetManager manager;
    // Both counts are checked against the table first, so a preset present in only one place fails
    // here instead of only as a run of misaligned rows.
    ASSERT_EQ (manager.getNumPresets(), (int) factoryLibrary.size());
    ASSERT_EQ (PresetBinaryData::namedResourceListSize, (int) factoryLibrary.size());

    for (size_t i = 0; i < factoryLibrary.size(); ++i)
    {
        const auto& expected = factoryLibrary[i];
        // Tags every failure below with the file and index, since one missing row misaligns all
        // later ones.
        SCOPED_TRACE (juce::String (expected.fileName) + " at position " + juce::String ((int) i));
        const auto* preset = manager.getPreset ((int) i);
        // ASSERT leaves the whole test, so a null preset is never dereferenced below.
        ASSERT_NE (preset, nullptr);

        // Resource order is byte order of the names: "Bass--" sorts before "Bass-8" because '-'
        // (0x2D) is below '8' (0x38), which puts Bass-808-shaper at index 8.
        EXPECT_STREQ (PresetBinaryData::originalFilenames[i], expected.fileName);
        EXPECT_EQ (preset->name, juce::String (juce::CharPointer_UTF8 (expected.name)));
        // Each factory file yields a one-element path, "General" for a name without "--".
        EXPECT_EQ (preset->categoryPath, juce::StringArray (expected.category));
        EXPECT_EQ (preset->numPoints, expected.numPoints);
        EXPECT_EQ (preset->states.size(), expected.numStates);
        // No factory preset carries modulation, so its var stays void.
        EXPECT_TRUE (preset->modulation.isVoid());
    }

    // Indices below zero or one past the end return nullptr rather than reading outside the array.
    EXPECT_EQ (manager.getPreset (-1), nullptr);
    EXPECT_EQ (manager.getPreset ((int) factoryLibrary.size()), nullptr);
}

// getPresetList returns a var array with one object per preset holding "name" and a "categoryPath"
// array.
TEST (PresetLibrary, ListNamesAndCategoriesAtTheTellingPositions)
{
    const PresetManager manager;
    const auto list = manager.getPresetList();
    ASSERT_TRUE (list.isArray());
    // 121 is the row count of factoryLibrary.
    ASSERT_EQ (list.size(), 121);

    struct Expectation
    {
        int position;
        const char* name;
        const char* category;
    };

    // Positions where the order is easiest to get wrong: the first row, the single-dash file filed
    // as General among Bass files, the first "General--" file after 8 Bass, 1 single-dash, 15
    // Creative and 11 Drums rows, the first Mix and Master row with its '&', and the last row.
    for (const auto& e : { Expectation { 0, "808 Character", "Bass" },
                           Expectation { 8, "808 Bass Shaper", "General" },
                           Expectation { 35, "Basic 4-Band Morph", "General" },
                           Expectation { 74, "Air & Presence", "Mix and Master" },
                           Expectation { 120, "Warmth to Presence", "Woodwinds" } })
    {
        const auto entry = list[e.position];
        EXPECT_EQ (entry["name"].toString(), e.name) << "position " << e.position;
        ASSERT_TRUE (entry["categoryPath"].isArray()) << e.name;
        ASSERT_EQ (entry["categoryPath"].size(), 1) << e.name;
        EXPECT_EQ (entry["categoryPath"][0].toString(), e.category) << e.name;
    }

    // The list and getPreset must agree at every index, so both read the same order.
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i]["name"].toString(), manager.getPreset (i)->name) << "position " << i;
}

// Lookup returns the first preset whose name matches exactly, not one whose name merely starts
// with the query.
TEST (PresetLibrary, SelectsTheFirstExactNameMatch)
{
    const PresetManager manager;

    // "Filter Sweep" is also the start of "Filter Sweep Keys"; only the Creative preset with 8
    // points matches exactly.
    const auto* filterSweep = manager.findPresetByName ("Filter Sweep");
    ASSERT_NE (filterSweep, nullptr);
    EXPECT_EQ (filterSweep->categoryPath, juce::StringArray ("Creative"));
    EXPECT_EQ (filterSweep->numPoints, 8);

    // Likewise "Pluck Attack" must not resolve to "Pluck Attack Synth".
    const auto* pluckAttack = manager.findPresetByName ("Pluck Attack");
    ASSERT_NE (pluckAttack, nullptr);
    EXPECT_EQ (pluckAttack->categoryPath, juce::StringArray ("Instruments"));

    // Every factory preset can be chosen by its name: no name hides another.
    std::set<juce::String> names;
    // std::set::insert reports false in .second for a name already seen, so any repeated name
    // fails here.
    for (int i = 0; i < manager.getNumPresets(); ++i)
        EXPECT_TRUE (names.insert (manager.getPreset (i)->name).second)
            << manager.getPreset (i)->name << " is used twice";

    // The longer names resolve to presets of their own, not to the shorter matches above.
    for (const auto* name : { "Filter Sweep Keys", "Pluck Attack Synth" })
    {
        const auto* renamed = manager.findPresetByName (name);
        ASSERT_NE (renamed, nullptr) << name;
        EXPECT_NE (renamed, filterSweep);
        EXPECT_NE (renamed, pluckAttack);
    }

    // Matching is case sensitive, does not trim spaces, and finds nothing for an empty name.
    EXPECT_EQ (manager.findPresetByName ("filter sweep"), nullptr);
    EXPECT_EQ (manager.findPresetByName ("Filter Sweep "), nullptr);
    EXPECT_EQ (manager.findPresetByName (""), nullptr);
    // The returned pointer is the very preset object held at index 74, not a copy.
    EXPECT_EQ (manager.findPresetByName ("Air & Presence"), manager.getPreset (74));
}

// Loading again must replace the array, not append to it: after removing one preset, appending
// would give 120 + 121 = 241 entries and "Electric Bass Presence" at index 0.
TEST (PresetLibrary, ReloadingReplacesTheLibrary)
{
    PresetManager manager;
    // PresetLibraryAccess reaches the manager's preset array so the test can change it before
    // reloading.
    PresetLibraryAccess::presetsOf (manager).remove (0);
    manager.loadFactoryPresets();
    EXPECT_EQ (manager.getNumPresets(), 121);
    EXPECT_EQ (manager.getPreset (0)->name, "808 Character");
}

// The bounds below are the limits every factory preset must stay within; the table's extremes are
// 2 and 24 points and 4 and 16 states.
TEST (PresetLibrary, EveryFactoryPresetIsPlayableAndInRange)
{
    const PresetManager manager;

    for (int index = 0; index < manager.getNumPresets(); ++index)
    {
        const auto& preset = *manager.getPreset (index);
        SCOPED_TRACE (preset.name.toStdString());
        EXPECT_TRUE (preset.isUsable());
        EXPECT_GE (preset.numPoints, 2);
        EXPECT_LE (preset.numPoints, 24);
        EXPECT_GE (preset.states.size(), 4);
        EXPECT_LE (preset.states.size(), 16);

        for (int s = 0; s < preset.states.size(); ++s)
        {
            for (int j = 0; j < preset.states[s].size(); ++j)
            {
                const auto& p = preset.states[s][j];
                // Names the state and point in each failure message, since one preset holds up to
                // 16 × 24 points.
                const auto where = "state " + std::to_string (s) + " point " + std::to_string (j);
                EXPECT_TRUE (p.freq >= 20.0f && p.freq <= 20000.0f) << where << " freq " << p.freq;
                EXPECT_TRUE (p.q >= 0.5f && p.q <= 10.0f) << where << " q " << p.q;
                EXPECT_TRUE (p.gain >= -24.0f && p.gain <= 24.0f) << where << " gain " << p.gain;
                EXPECT_TRUE (p.drive >= 0.0f && p.drive <= 3.0f) << where << " drive " << p.drive;
                // Saturation codes run from 0 to 4.
                EXPECT_TRUE (p.satType >= 0 && p.satType <= 4) << where << " type " << p.satType;
            }
        }
    }
}

// Fixes every value of the default preset, so any change to its file shows up here.
TEST (PresetLibrary, DefaultPresetHoldsItsFixedValues)
{
    const PresetManager manager;
    const auto* preset = manager.findPresetByName ("Basic 4-Band Morph");
    ASSERT_NE (preset, nullptr);
    // Both sizes are asserted before the loop indexes expected[5][4] against the preset's states.
    ASSERT_EQ (preset->numPoints, 4);
    ASSERT_EQ (preset->states.size(), 5);

    // Each cell: freq, q, gain, drive, saturation code.
    // clang-format off
    const EQPoint expected[5][4] {
        { { 100, 1.0f, 0, 0, 0 },    { 500, 1.2f, 4, 0.5f, 1 },  { 2000, 0.8f, -5, 0, 0 },    { 8000, 1.1f, 2, 0.3f, 2 } },
        { { 120, 1.1f, 3, 0.8f, 1 }, { 600, 1.0f, 6, 1.0f, 4 },  { 2200, 0.9f, -4, 0, 0 },    { 9000, 1.2f, 4, 0.5f, 2 } },
        { { 80, 0.9f, 6, 1.2f, 4 },  { 450, 1.3f, -2, 0, 0 },    { 1800, 1.0f, 3, 0.4f, 1 },  { 7500, 0.8f, -6, 0, 0 } },
        { { 140, 1.2f, -4, 0, 0 },   { 700, 0.7f, -6, 0, 0 },    { 2500, 1.1f, 5, 0.7f, 3 },  { 10000, 1.0f, 6, 0.6f, 1 } },
        { { 90, 0.8f, -6, 0, 0 },    { 550, 1.4f, 0, 0.3f, 2 },  { 1900, 0.6f, 6, 1.5f, 4 },  { 8500, 1.3f, -3, 0, 0 } },
    };
    // clang-format on

    for (int s = 0; s < 5; ++s)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ (preset->states[s][j], expected[s][j]) << "state " << s << " point " << j;
}

// categoryPathForFileName splits the name on "--" and drops the last piece; a name without "--"
// gets "General".
TEST (PresetLibrary, CategoryPathComesFromTheFileName)
{
    const struct
    {
        const char* fileName;
        juce::StringArray path;
    } cases[] {
        { "Mix and Master--tilt-eq.json", { "Mix and Master" } },
        { "Bass-808-shaper.json", { "General" } },
        { "A--B--c.json", { "A", "B" } },
        { "plain.json", { "General" } },
        { "Drums--808--kick.json.json", { "Drums", "808" } },
    };

    // "Drums--808--kick.json.json" gives {"Drums", "808"}: only the last piece is dropped, so the
    // doubled extension does not matter.
    for (const auto& c : cases)
        EXPECT_EQ (PresetManager::categoryPathForFileName (c.fileName), c.path) << c.fileName;
}

// The folder is built from HOME each time it is asked for, not from a value cached at start.
TEST (PresetLibrary, UserPresetsFolderFollowsTheHomeFolder)
{
    // TemporaryFile yields an unused path, and createDirectory turns it into the fake home folder.
    const juce::TemporaryFile home;
    ASSERT_TRUE (home.getFile().createDirectory());

    // The value is copied into a std::string at once, because setenv may invalidate the pointer
    // getenv returned.
    const auto* previous = std::getenv ("HOME");
    const std::string savedHome = previous != nullptr ? previous : "";
    // Overwrite flag 1 replaces any existing HOME.
    setenv ("HOME", home.getFile().getFullPathName().toRawUTF8(), 1);

    const auto folder = PresetManager::getUserPresetsDirectory();

    // HOME is restored before any check runs, so a failing check cannot leave later tests with the
    // fake home; an unset HOME stays unset.
    if (previous != nullptr)
        setenv ("HOME", savedHome.c_str(), 1);
    else
        unsetenv ("HOME");

    EXPECT_EQ (folder, home.getFile().getChildFile (".config/Ovlo/User Presets"));
    // Asking for the path must not create the folder on disk.
    EXPECT_FALSE (folder.exists()) << "the folder is neither created nor checked";
    // Removes the fake home folder that createDirectory made.
    home.getFile().deleteRecursively();
}
