/*
 * Tests each point's filter type and on/off switch in a preset. It covers how parsePresetDocument
 * reads the pointTypes and pointEnabled members, the text form of each FilterType, when the
 * writers emit those members, and how WorkingPreset edits them. documentWith wraps the members in
 * a fixed preset of three points and two states. Results are compared point by point through
 * typeOfPoint and isPointEnabled, because the stored lists may be shorter than numPoints.
 */
#include "presets/PointSettings.h"
#include "presets/PresetManager.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Ovlo;
using dsp::FilterType;

namespace
{
/** A preset document of three points in two states with `members` added to the preset object. */
juce::String documentWith (const juce::String& members)
{
    // When members is empty the bare preset is returned; otherwise a comma separates the members
    // from "states".
    return R"({"preset": {"name": "P", "numPoints": 3, "states": [[{}, {}, {}], [{}, {}, {}]])"
           + (members.isEmpty() ? juce::String() : ", " + members) + "}}";
}

// Asks about every point below numPoints, including points past the end of the stored list, so the
// reader's fallback is checked as well.
std::vector<FilterType> typesOf (const Preset& preset)
{
    std::vector<FilterType> types;
    for (int point = 0; point < preset.numPoints; ++point)
        types.push_back (preset.typeOfPoint (point));
    return types;
}

std::vector<bool> switchesOf (const Preset& preset)
{
    std::vector<bool> switches;
    for (int point = 0; point < preset.numPoints; ++point)
        switches.push_back (preset.isPointEnabled (point));
    return switches;
}
} // namespace

// What a document's "pointTypes" and "pointEnabled" read as, the hostile and the incomplete
// included: whatever is missing or unreadable is a bell that is on.
TEST (PointSettings, DocumentMembersReadPointByPoint)
{
    // In the table, entries past the third point are dropped, and missing entries read as an
    // enabled bell. An entry that is not a known, exactly cased name or a real boolean also reads
    // as the default.
    constexpr auto bell = FilterType::bell;
    struct Case
    {
        const char* setting;
        const char* members;
        std::vector<FilterType> types;
        std::vector<bool> switches;
    };

    // clang-format off
    const std::vector<Case> cases {
        { "neither member", "", { bell, bell, bell }, { true, true, true } },
        { "every type name", R"("pointTypes": ["lowShelf", "highCut", "notch"])",
          { FilterType::lowShelf, FilterType::highCut, FilterType::notch }, { true, true, true } },
        { "the other names", R"("pointTypes": ["highShelf", "lowCut", "bell"])",
          { FilterType::highShelf, FilterType::lowCut, bell }, { true, true, true } },
        { "fewer entries than points", R"("pointTypes": ["notch"], "pointEnabled": [false])",
          { FilterType::notch, bell, bell }, { false, true, true } },
        { "more entries than points",
          R"("pointTypes": ["bell", "bell", "bell", "notch", "notch"],
             "pointEnabled": [true, true, true, false])",
          { bell, bell, bell }, { true, true, true } },
        { "unknown, wrongly cased and non-text types",
          R"("pointTypes": ["shelf", "LOWCUT", 3, null, {"a": 1}])", { bell, bell, bell },
          { true, true, true } },
        { "switches that are not booleans", R"("pointEnabled": [0, "false", null])",
          { bell, bell, bell }, { true, true, true } },
        { "members that are not arrays", R"("pointTypes": "notch", "pointEnabled": false)",
          { bell, bell, bell }, { true, true, true } },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto preset = parsePresetDocument (documentWith (c.members));
        ASSERT_TRUE (preset.has_value()) << c.setting;
        EXPECT_EQ (typesOf (*preset), c.types) << c.setting;
        EXPECT_EQ (switchesOf (*preset), c.switches) << c.setting;
        // The stored lists are trimmed to numPoints, not just read around.
        EXPECT_LE (preset->pointTypes.size(), 3) << c.setting << ": no more entries than points";
        EXPECT_LE (preset->pointEnabled.size(), 3) << c.setting;
    }
}

TEST (PointSettings, TypeTextsRoundTripExactly)
{
    // Covers every code from 0 up to the value of notch.
    for (int code = 0; code <= (int) FilterType::notch; ++code)
    {
        const auto type = (FilterType) code;
        EXPECT_EQ (filterTypeFromText (filterTypeToText (type)), type) << filterTypeToText (type);
    }

    // Names are matched with case, and empty text names no type.
    EXPECT_FALSE (filterTypeFromText ("Bell").has_value());
    EXPECT_FALSE (filterTypeFromText ("").has_value());
}

// A preset of plain bells, all on, is written exactly as before the members existed (whether its
// lists are empty or spelled out); any other type or a point switched off writes both members,
// which read back as written, through the library's writer and the preset editor's.
TEST (PointSettings, MembersAreWrittenOnlyWhenAPointIsNotAPlainBell)
{
    const PresetManager manager;
    // The document has no pointTypes or pointEnabled member, so both lists start empty.
    auto preset = *parsePresetDocument (documentWith ({}));
    const auto plain = manager.presetToJson (preset);

    // Lists that spell out three enabled bells must write text identical to the empty lists.
    preset.pointTypes = { FilterType::bell, FilterType::bell, FilterType::bell };
    preset.pointEnabled = { true, true, true };
    EXPECT_EQ (manager.presetToJson (preset), plain);
    EXPECT_FALSE (plain.contains ("pointTypes") || plain.contains ("pointEnabled"));

    // One pass changes a type and the other turns a point off. In both passes, both members must
    // be written with all three entries.
    for (const bool typed : { true, false })
    {
        auto changed = preset;
        if (typed)
            changed.pointTypes.set (2, FilterType::highCut);
        else
            changed.pointEnabled.set (1, false);

        // The preset editor's toJson is checked beside the library's presetToJson, against the
        // same reader.
        WorkingPreset working;
        working.open (changed);

        for (const auto& text : { manager.presetToJson (changed), working.toJson() })
        {
            const auto document = juce::JSON::parse (text);
            EXPECT_EQ (document["preset"]["pointTypes"].size(), 3) << text;
            EXPECT_EQ (document["preset"]["pointEnabled"].size(), 3) << text;

            const auto reread = parsePresetDocument (text);
            ASSERT_TRUE (reread.has_value());
            EXPECT_EQ (typesOf (*reread), typesOf (changed)) << text;
            EXPECT_EQ (switchesOf (*reread), switchesOf (changed)) << text;
        }
    }
}

TEST (PointSettings, WorkingPresetSetsAPointInEveryState)
{
    WorkingPreset working;
    // Edits are refused while no preset is open.
    EXPECT_FALSE (working.setPointType (0, FilterType::notch)) << "nothing open";

    working.create ("New", 4);
    EXPECT_TRUE (working.setPointType (3, FilterType::lowShelf));
    EXPECT_TRUE (working.setPointEnabled (0, false));
    // Index 4 of a four-point preset, and index −1, are out of range.
    EXPECT_FALSE (working.setPointType (4, FilterType::notch));
    EXPECT_FALSE (working.setPointEnabled (-1, false));

    // Only the two points that were set differ; the rest stay enabled bells.
    EXPECT_EQ (typesOf (working.preset()),
               (std::vector<FilterType> { FilterType::bell, FilterType::bell, FilterType::bell,
                                          FilterType::lowShelf }));
    EXPECT_EQ (switchesOf (working.preset()), (std::vector<bool> { false, true, true, true }));

    // create replaces the open preset, and its lists start empty again.
    working.create ("Another", 2);
    EXPECT_TRUE (working.preset().pointTypes.isEmpty()) << "a new preset starts with bells";
    EXPECT_TRUE (working.preset().pointEnabled.isEmpty());
}
