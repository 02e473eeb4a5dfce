#include "crash/CrashReporter.h"
#include "crash/PreparedCrashReport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace Ovlo
{
namespace
{
/** Sets the process's time zone for its lifetime. */
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone (const char* zone)
    {
        if (const auto* previous = std::getenv ("TZ"))
            saved = previous;
        setenv ("TZ", zone, 1);
        tzset();
    }

    ~ScopedTimeZone()
    {
        if (saved.has_value())
            setenv ("TZ", saved->c_str(), 1);
        else
            unsetenv ("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved;
};

juce::String formatted (juce::int64 ms, const LocalTimeOffsets& offsets)
{
    char text[48];
    return juce::String (text, (size_t) formatIso8601 (ms, offsets, text));
}

TEST (CrashTimestamp, MatchesTheFrameworksLocalTimeAcrossOffsetChanges)
{
    // Zones with half-hour and 45-minute offsets, daylight saving of an hour and of half an
    // hour, both hemispheres; starts a month before a change, so the change is crossed.
    const std::pair<const char*, const char*> cases[] {
        { "UTC", "2026-03-01T00:00:00Z" },
        { "Europe/Berlin", "2026-03-01T12:00:00Z" },
        { "Europe/Berlin", "2026-10-01T12:00:00Z" },
        { "America/St_Johns", "2026-10-05T00:00:00Z" },
        { "Asia/Kathmandu", "2026-01-01T00:00:00Z" },
        { "Australia/Lord_Howe", "2026-03-10T00:00:00Z" },
        { "America/Los_Angeles", "2026-10-10T00:00:00Z" },
    };

    for (const auto& [zone, startText] : cases)
    {
        SCOPED_TRACE (std::string (zone) + " from " + startText);
        const ScopedTimeZone timeZone (zone);
        const auto start = juce::Time::fromISO8601 (startText).toMilliseconds();
        const auto offsets = LocalTimeOffsets::find (start);

        auto mismatches = 0;
        const auto check = [&] (juce::int64 ms)
        {
            // For an hour or so after a change the framework's own offset depends on earlier
            // calls (the C library's mktime keeps a guess), so there is no one answer to match.
            const auto sinceSuffixChange = ms - offsets.suffix.changeAtMs;
            if (sinceSuffixChange >= 0 && sinceSuffixChange < 2 * 3600 * 1000)
                return;

            const auto expected = juce::Time (ms).toISO8601 (true);
            const auto actual = formatted (ms, offsets);
            if (actual != expected && ++mismatches <= 5)
                ADD_FAILURE() << "at " << ms << ": " << actual << " instead of " << expected;
        };

        // Every 7 hours 13 minutes 17.321 seconds for 120 days, and every minute for two days
        // around each change.
        for (juce::int64 ms = start; ms < start + 120LL * 86400000; ms += 25997321)
            check (ms);

        for (const auto change : { offsets.fields.changeAtMs, offsets.suffix.changeAtMs })
            if (change < start + 120LL * 86400000)
                for (auto ms = change - 86400000; ms < change + 86400000; ms += 60000)
                    check (ms + 999);
    }
}

TEST (CrashReporterText, EscapesWhatJsonNeedsAndNothingElse)
{
    const std::pair<juce::String, juce::String> cases[] {
        { "plain", "plain" },
        { "say \"hi\"", "say \\\"hi\\\"" },
        { "C:\\path", "C:\\\\path" },
        { "two\nlines\r\n", "two\\nlines\\r\\n" },
        { "tab\there", "tab\\there" },
        { juce::String::fromUTF8 ("bell\x07 and \x1f"), "bell\\u0007 and \\u001f" },
        { juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb9 /"),
          juce::String::fromUTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb9 /") },
        { "", "" },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (CrashReporter::escapeJson (text), expected) << text;
}

} // namespace
} // namespace Ovlo
