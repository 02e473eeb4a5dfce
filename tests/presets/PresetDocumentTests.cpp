/*
 * Tests parsePresetDocument against a table of document shapes, from non-JSON text to hostile
 * numbers and deep nesting. It also tests PresetManager::presetToJson for round trips and key
 * order. A read yields either no preset or one whose name, point count, state sizes, first point
 * and isUsable match the table. Written text is checked by parsing it with juce::JSON and by
 * reading it back through parsePresetDocument.
 */
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ovlo;

namespace
{
// When reads is false, the remaining fields are not checked. firstPoint is {freq, q, gain, drive,
// satType}, and a point with no keys reads as 1000, 1, 0, 0, 0.
struct ReadCase
{
    const char* setting;
    const char* document;
    bool reads;
    const char* name = "";
    // When numPoints cannot be read, a number beyond int reads as the int maximum and negative
    // infinity reads as 0.
    int numPoints = 0;
    std::vector<int> stateSizes = {};
    EQPoint firstPoint = {}; // checked when the first state holds a point
    // In the table this is true only where there are two states and each holds numPoints points.
    bool usable = false;
};

// clang-format off
const std::vector<ReadCase> readCases {
    { "empty text", "", false },
    { "text that is not JSON", "preset: yes", false },
    { "top-level array", R"([{"preset": {"name": "A"}}])", false },
    { "preset given as a string", R"({"preset": "Warm"})", false },
    { "object without preset", R"({"name": "Warm"})", false },
    { "empty preset object", R"({"preset": {}})", true, "Unnamed", 0, {} },
    { "point object without keys",
      R"({"preset": {"name": "D", "numPoints": 1, "states": [[{}], [{}]]}})",
      true, "D", 1, { 1, 1 }, { 1000.0f, 1.0f, 0.0f, 0.0f, 0 }, true },
    { "upper-case TUBE",
      R"({"preset": {"name": "T", "numPoints": 1, "states": [
            [{"freq": 80, "q": 2, "gain": -3, "drive": 1.5, "satType": "TUBE"}],
            [{"freq": 90, "q": 2, "gain": -3, "drive": 1.5, "satType": "tube"}]]}})",
      true, "T", 1, { 1, 1 }, { 80.0f, 2.0f, -3.0f, 1.5f, 4 }, true },
    { "unknown saturation text",
      R"({"preset": {"name": "F", "numPoints": 1, "states": [
            [{"freq": 500, "satType": "fuzz"}], [{"freq": 600, "satType": "hardclip"}]]}})",
      true, "F", 1, { 1, 1 }, { 500.0f, 1.0f, 0.0f, 0.0f, 0 }, true },
    { "numbers given as text",
      R"({"preset": {"name": "N", "numPoints": "1", "states": [
            [{"freq": "440", "q": "0.5", "gain": "six"}], [{"freq": 880}]]}})",
      true, "N", 1, { 1, 1 }, { 440.0f, 0.5f, 0.0f, 0.0f, 0 }, true },
    { "state given as a number",
      R"({"preset": {"name": "S", "numPoints": 1, "states": [5, [{"freq": 200}]]}})",
      true, "S", 1, { 0, 1 }, {}, false },
    { "point given as a number",
      R"({"preset": {"name": "P", "numPoints": 1, "states": [[7], [{"gain": 2}]]}})",
      true, "P", 1, { 1, 1 }, { 1000.0f, 1.0f, 0.0f, 0.0f, 0 }, true },
    { "states not an array",
      R"({"preset": {"name": "X", "numPoints": 2, "states": {"a": 1}}})",
      true, "X", 2, {} },
    { "one state only",
      R"({"preset": {"name": "O", "numPoints": 1, "states": [[{"freq": 100}]]}})",
      true, "O", 1, { 1 }, { 100.0f, 1.0f, 0.0f, 0.0f, 0 }, false },
    { "point count differs from the states",
      R"({"preset": {"name": "C", "numPoints": 2, "states": [[{}], [{}]]}})",
      true, "C", 2, { 1, 1 }, { 1000.0f, 1.0f, 0.0f, 0.0f, 0 }, false },
    { "category path in the document",
      R"({"preset": {"name": "K", "categoryPath": ["Bass"], "numPoints": 1,
                     "states": [[{"freq": 60}], [{"freq": 70}]]}})",
      true, "K", 1, { 1, 1 }, { 60.0f, 1.0f, 0.0f, 0.0f, 0 }, true },
    // Hostile documents: numbers beyond every range, nesting the recursive parser cannot survive.
    { "numbers beyond float and int",
      R"({"preset": {"name": "H", "numPoints": 1e300, "states": [
            [{"freq": 1e300, "q": -1e300, "gain": 3e8, "drive": 1e39}], [{}]]}})",
      true, "H", 2147483647, { 1, 1 },
      { 3.4028235e38f, -3.4028235e38f, 3.0e8f, 3.4028235e38f, 0 }, false },
    { "numbers that overflow to infinity",
      R"({"preset": {"name": "I", "numPoints": -1e999, "states": [
            [{"freq": 1e999, "q": -1e999, "gain": "inf", "drive": "nan"}], [{}]]}})",
      true, "I", 0, { 1, 1 }, { 1000.0f, 1.0f, 0.0f, 0.0f, 0 }, false },
    { "a whole number of 19 digits", R"({"preset": {"numPoints": 1234567890123456789}})", false },
    { "a minus sign at the end of the text", R"({"preset": {"numPoints": -)", false },
    { "a minus sign before a space", R"({"preset": {"numPoints": - 5}})", false },
    { "nesting of 17", R"({"preset": {"x": [[[[[[[[[[[[[[[]]]]]]]]]]]]]]]}})", false },
    { "brackets inside a single-quoted string",
      R"({"preset": {"name": '[[[[[[[[[[[[[[[[[[[['}})", true, "[[[[[[[[[[[[[[[[[[[[", 0, {} },
};
// clang-format on

Preset makePreset (int satType, float gain)
{
    // Two states with one point each. The second state has double the frequency and q, the
    // opposite gain, and drive and saturation set to 0.
    Preset preset;
    preset.name = "Written";
    preset.categoryPath = { "User", "Bass" };
    preset.numPoints = 1;
    preset.states.add ({ EQPoint { 120.0f, 0.7f, gain, 0.25f, satType } });
    preset.states.add ({ EQPoint { 240.0f, 1.4f, -gain, 0.0f, 0 } });
    return preset;
}
} // namespace

// Besides the plain cases, the table expects the following. Saturation text is matched without
// case ("TUBE" gives 4), and unknown text gives 0. Numbers written as text are read, but "six"
// falls back to the default. Finite numbers beyond float range are clamped to its limits, while
// infinity and NaN fall back to defaults. A 19-digit integer, a dangling minus sign, and nesting
// of 17 refuse the whole document. Brackets inside a quoted string do not count as nesting.
TEST (PresetDocument, ReadsEveryDocumentShape)
{
    for (const auto& c : readCases)
    {
        SCOPED_TRACE (c.setting);
        const auto preset = parsePresetDocument (c.document);
        ASSERT_EQ (preset.has_value(), c.reads);

        if (! c.reads)
            continue;

        EXPECT_EQ (preset->name, juce::String (c.name));
        EXPECT_EQ (preset->numPoints, c.numPoints);
        // The category path is never read from the document, even in the case that has one.
        EXPECT_TRUE (preset->categoryPath.isEmpty());
        EXPECT_TRUE (preset->modulation.isVoid());
        EXPECT_EQ (preset->isUsable(), c.usable);

        ASSERT_EQ (preset->states.size(), (int) c.stateSizes.size());
        for (size_t s = 0; s < c.stateSizes.size(); ++s)
            EXPECT_EQ (preset->states[(int) s].size(), c.stateSizes[s]) << "state " << s;

        // The first point is checked only when the first state holds one. A state written as a
        // number reads as an empty state, so that case checks no point.
        if (! preset->states.isEmpty() && ! preset->states[0].isEmpty())
        {
            const auto& p = preset->states[0][0];
            EXPECT_FLOAT_EQ (p.freq, c.firstPoint.freq);
            EXPECT_FLOAT_EQ (p.q, c.firstPoint.q);
            EXPECT_FLOAT_EQ (p.gain, c.firstPoint.gain);
            EXPECT_FLOAT_EQ (p.drive, c.firstPoint.drive);
            EXPECT_EQ (p.satType, c.firstPoint.satType);
        }
    }
}

TEST (PresetDocument, WritesWhatTheReaderReadsBack)
{
    const PresetManager manager;

    {
        // Saturation code 7 has no name of its own, so it is written as "none" and reads back as
        // 0.
        SCOPED_TRACE ("saturation code 7 and a gain of 1.1f");
        const auto preset = makePreset (7, 1.1f);
        const auto text = manager.presetToJson (preset);
        const auto document = juce::JSON::parse (text);
        const auto object = document["preset"];

        EXPECT_EQ (object["name"].toString(), "Written");
        EXPECT_EQ (object["categoryPath"].size(), 2);
        EXPECT_EQ (object["categoryPath"][1].toString(), "Bass");
        EXPECT_FALSE (object.hasProperty ("modulation"));

        const auto point = object["states"][0][0];
        EXPECT_EQ (point["satType"].toString(), "none");
        // The single-precision value widened to double, not the decimal 1.1.
        EXPECT_EQ ((double) point["gain"], (double) 1.1f);
        EXPECT_NE ((double) point["gain"], 1.1);
        // q is also written as the widened single-precision value.
        EXPECT_EQ ((double) point["q"], (double) 0.7f);

        const auto reread = parsePresetDocument (text);
        ASSERT_TRUE (reread.has_value());
        EXPECT_EQ (reread->states[0][0], (EQPoint { 120.0f, 0.7f, 1.1f, 0.25f, 0 }));
        EXPECT_EQ (reread->states[1][0], preset.states[1][0]);
        // The category path is written but not read back.
        EXPECT_TRUE (reread->categoryPath.isEmpty());
    }

    {
        SCOPED_TRACE ("every saturation type keeps its code");
        // Codes 0 to 4 each survive a write and a read.
        for (int code = 0; code <= 4; ++code)
        {
            const auto text = manager.presetToJson (makePreset (code, 3.0f));
            const auto reread = parsePresetDocument (text);
            ASSERT_TRUE (reread.has_value());
            EXPECT_EQ (reread->states[0][0].satType, code) << saturationTypeToText (code);
        }
    }

    {
        SCOPED_TRACE ("modulation present");
        const juce::String modulationText (
            R"({"lfos": [{"id": 1, "rate": 2.5, "targets": [{"target": "morph", "depth": 0.5}]}],
                "envelopeFollowers": [], "stepSequencers": [], "msegs": []})");
        const auto source = R"({"preset": {"name": "M", "numPoints": 1, "states": [[{}], [{}]],
                                           "modulation": )"
                            + modulationText + "}}";
        const auto read = parsePresetDocument (source);
        ASSERT_TRUE (read.has_value());
        ASSERT_TRUE (read->modulation.isObject());

        const auto written = juce::JSON::parse (manager.presetToJson (*read));
        // The modulation object is compared as canonical JSON text, so it must come out exactly as
        // it went in.
        EXPECT_EQ (juce::JSON::toString (written["preset"]["modulation"], true),
                   juce::JSON::toString (juce::JSON::parse (modulationText), true));

        const auto reread = parsePresetDocument (manager.presetToJson (*read));
        ASSERT_TRUE (reread.has_value());
        EXPECT_EQ (reread->modulation["lfos"][0]["targets"][0]["target"].toString(), "morph");
    }
}

TEST (PresetDocument, WritesKeysInDocumentOrder)
{
    const PresetManager manager;
    auto preset = makePreset (4, 2.0f);
    preset.modulation = juce::JSON::parse (R"({"lfos": []})");
    const auto text = manager.presetToJson (preset);

    // Finds each quoted key's first position in the text, or −1 when it is absent.
    const auto positions = [&text] (std::initializer_list<const char*> keys)
    {
        std::vector<int> result;
        for (const auto* key : keys)
            result.push_back (text.indexOf ("\"" + juce::String (key) + "\""));
        return result;
    };

    const auto top =
        positions ({ "preset", "name", "categoryPath", "numPoints", "states", "modulation" });
    const auto point = positions ({ "freq", "q", "gain", "drive", "satType" });

    // Every key must be present, and each must appear after the one listed before it.
    for (const auto& order : { top, point })
        for (size_t i = 0; i < order.size(); ++i)
        {
            EXPECT_GE (order[i], 0) << "key " << i << " missing";
            if (i > 0)
            {
                EXPECT_LT (order[i - 1], order[i]) << "key " << i << " out of order";
            }
        }

    EXPECT_TRUE (text.contains ("\n")) << "multi-line form expected";
    // Saturation code 4 is written in lower case, the form the reader also accepts in capitals.
    EXPECT_TRUE (text.contains ("\"tube\""));
}

TEST (PresetDocument, DeepNestingIsRefusedBeforeParsing)
{
    // 200000 opening brackets, far past the nesting of 17 that the table already refuses.
    const auto deep = "{\"preset\": " + std::string (200000, '[') + std::string (200000, ']') + "}";
    EXPECT_FALSE (parsePresetDocument (deep).has_value());
}
