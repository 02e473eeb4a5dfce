/*
 * Checks that ViewSettings::parse keeps a saved text's settings only when the text is a
 * well-formed object whose every key and value is one it knows, and otherwise returns the defaults
 * whole, never a mix. Key order and 36 versus 36.0 make no difference. It also checks that toJson
 * output reads back equal for every gain range and zoom step.
 */
#include "processor/ViewSettings.h"

#include <gtest/gtest.h>

using namespace Ovlo;

TEST (ViewSettings, SavedTextKeepsEveryKnownChoiceAndNothingElse)
{
    const ViewSettings defaults;
    // Both of the first two texts must parse to this value, so neither the order of the keys nor
    // an integral float changes the result.
    const ViewSettings zoomed { 36, 3, 0, 0.75 };

    const std::pair<juce::String, ViewSettings> cases[] = {
        { R"({"gainRange": 36, "spectrum": "off", "speed": "slow", "zoom": 0.75})", zoomed },
        { R"({"zoom": 0.75, "speed": "slow", "spectrum": "off", "gainRange": 36.0})", zoomed },
        { "", defaults }, // a project saved before the settings existed
        { "{}", defaults },
        { R"({"gainRange": 30, "spectrum": "OFF", "speed": 2, "zoom": 1.3})", defaults },
        { R"({"gainRange": "36", "spectrum": ["off"], "zoom": null})", defaults },
        { R"({"gainRange": 1e400, "zoom": -0})", defaults },
        { R"([36, "off"])", defaults },
        { "not json", defaults },
        { R"({"gainRange": 36)", defaults },
        { juce::String::repeatedString ("[", 5000), defaults },
        { R"({"spectrum": "off", "pad": ")" + juce::String::repeatedString ("x", 2000) + "\"}",
          defaults }, // longer than any settings text
    };

    // Only the first 80 characters go into a failure message, so the 5000-bracket and the padded
    // cases don't flood the log.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (ViewSettings::parse (text), expected) << text.substring (0, 80);
}

TEST (ViewSettings, WrittenTextReadsBackTheSame)
{
    // Each pairing of a gain range with a zoom step is tried, with the two middle values held at
    // 2.
    for (const auto range : ViewSettings::gainRanges)
        for (const auto zoom : ViewSettings::zoomSteps)
        {
            const ViewSettings settings { range, 2, 2, zoom };
            EXPECT_EQ (ViewSettings::parse (settings.toJson()), settings) << settings.toJson();
        }
}
