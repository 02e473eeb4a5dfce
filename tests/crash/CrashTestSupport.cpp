/*
 * Support shared by the crash tests. ChildHome owns a temporary folder that serves as HOME for
 * child processes, reads and writes the report under .config/oVlo in it, and runs programs there
 * with a controlled environment and time zone, timing each run. expectCrashReportLayout then
 * checks a report's bytes in three ways: the CR LF line layout, the fixed and escaped field texts,
 * and the timestamp against the run's time window. It finishes by parsing the whole text as JSON
 * and checking the stack trace frames.
 */
#include "crash/CrashTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sys/utsname.h>

namespace Ovlo::test
{
namespace
{
/** JSON string escaping as the report promises it, written out independently here. */
std::string escaped (const juce::String& text)
{
    // Works byte by byte over the UTF-8 text. Only the quote, the backslash, LF, CR and tab are
    // escaped; every other byte, including multi-byte UTF-8, is copied as it is.
    std::string result;
    for (const auto* c = text.toRawUTF8(); *c != 0; ++c)
    {
        switch (*c)
        {
            case '"':
                result += "\\\"";
                break;
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            default:
                result += *c;
                break;
        }
    }
    return result;
}

std::vector<std::string> splitLines (const std::string& text)
{
    // Splits on CR LF only, so a bare CR or LF stays inside a piece. Text ending with CR LF yields
    // an empty last piece: "a\r\nb\r\n" gives {"a", "b", ""}.
    std::vector<std::string> lines;
    size_t start = 0;
    for (auto end = text.find ("\r\n"); end != std::string::npos; end = text.find ("\r\n", start))
    {
        lines.push_back (text.substr (start, end - start));
        start = end + 2;
    }
    lines.push_back (text.substr (start));
    return lines;
}
} // namespace

// TemporaryFile only picks a unique path, so the folder is created here. The destructor removes it
// along with the report and the marker.
ChildHome::ChildHome() { folder.getFile().createDirectory(); }

ChildHome::~ChildHome() { folder.getFile().deleteRecursively(); }

juce::File ChildHome::getCrashFile() const
{
    // The report is found below HOME because runProgram removes XDG_CONFIG_HOME from the child's
    // environment.
    return getFolder().getChildFile (".config/oVlo/crash_report.json");
}

std::string ChildHome::readCrashFile() const
{
    juce::MemoryBlock bytes;
    // A missing or unreadable file reads as "", which the tests treat as no report.
    if (! getCrashFile().loadFileAsData (bytes))
        return {};
    // The bytes are kept exactly, with no text conversion, so they can be compared with the
    // uploaded body byte for byte.
    return std::string ((const char*) bytes.getData(), bytes.getSize());
}

void ChildHome::writeCrashFile (const std::string& bytes) const
{
    // The folder is created first, since a report may be written before any child has run.
    getCrashFile().getParentDirectory().createDirectory();
    getCrashFile().replaceWithData (bytes.data(), bytes.size());
}

ChildHome::Run ChildHome::runProgram (const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      const std::string& serverAddress,
                                      const std::string& timeZone) const
{
    Run run;
    // startMs is taken before the spawn and endMs after the wait, so together they bracket the
    // report's crashTimestamp.
    run.startMs = juce::Time::currentTimeMillis();
    const auto output = getFolder().getChildFile ("child-output.txt");
    // An empty serverAddress still sets OVLO_CRASH_REPORT_URL, to "", because the optional holds a
    // value. XDG_CONFIG_HOME is removed by its nullopt.
    ChildProcess child (program, arguments,
                        { { "HOME", getFolder().getFullPathName().toStdString() },
                          { "XDG_CONFIG_HOME", std::nullopt },
                          { "OVLO_CRASH_REPORT_URL", serverAddress },
                          { "TZ", timeZone } },
                        output);
    // Uses wait's default timeout of 60000 ms.
    run.ending = child.wait();
    run.endMs = juce::Time::currentTimeMillis();
    run.output = output.loadFileAsString();
    return run;
}

void expectCrashReportLayout (const std::string& text, const ExpectedCrashReport& expected,
                              juce::int64 startMs, juce::int64 endMs)
{
    ASSERT_FALSE (text.empty()) << "no report was written";
    const auto lines = splitLines (text);
    // Thirteen lines each ended by CR LF split into fourteen pieces, the last one empty.
    ASSERT_EQ (lines.size(), 14u) << "thirteen lines, each ended by CR LF:\n" << text;
    EXPECT_EQ (lines.back(), "") << "the last line ends with CR LF";

    for (const auto& line : lines)
        EXPECT_EQ (line.find_first_of ("\r\n"), std::string::npos)
            << "a bare line break inside: " << line;

    // Builds the expected array items, for example "a", "b", from the escaped breadcrumbs.
    std::string breadcrumbItems;
    for (const auto& line : expected.breadcrumbs)
        breadcrumbItems += (breadcrumbItems.empty() ? "\"" : ", \"") + escaped (line) + "\"";

    EXPECT_EQ (lines[0], "{");
    EXPECT_EQ (lines[1], "  \"pluginVersion\": \"0.2.0\",");
    // The month, a day padded with a space, and a four-digit year.
    const std::regex buildDateLine (
        R"re(  "buildDate": "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}",)re");
    EXPECT_TRUE (std::regex_match (lines[2], buildDateLine)) << lines[2];
    EXPECT_EQ (lines[3], "  \"osName\": \"Linux\",");
    // The OS version names the running kernel (and the distribution, where os-release says it).
    utsname names {};
    ASSERT_EQ (uname (&names), 0);
    // The kernel release is put into the pattern with each '.' and '+' escaped so they match
    // literally. It may be preceded by a distribution name that has no quote or backslash.
    const std::regex osVersionLine (
        "  \"osVersion\": \"([^\"\\\\]+, )?kernel "
        + std::regex_replace (names.release, std::regex (R"([.+])"), R"(\$&)") + "\",");
    EXPECT_TRUE (std::regex_match (lines[4], osVersionLine)) << lines[4];
    EXPECT_EQ (lines[5], "  \"hostName\": \"" + escaped (expected.hostName) + "\",");
    EXPECT_EQ (lines[6], "  \"hostVersion\": \"\",");
    EXPECT_EQ (lines[7], "  \"exceptionType\": \"" + expected.exceptionType + "\",");
    EXPECT_EQ (lines[8], "  \"errorMessage\": \"Crash in oVlo plugin\",");
    EXPECT_EQ (lines[9].rfind ("  \"stackTrace\": \"", 0), 0u) << lines[9];
    EXPECT_EQ (lines[10], "  \"breadcrumbs\": [" + breadcrumbItems + "],");
    EXPECT_EQ (lines[12], "}");

    std::smatch timestamp;
    const std::regex timestampLine (
        R"re(  "crashTimestamp": "([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}(Z|[+-][0-9]{2}:[0-9]{2}))")re");
    const auto timestampMatches = std::regex_match (lines[11], timestamp, timestampLine);
    EXPECT_TRUE (timestampMatches) << lines[11];
    if (timestampMatches)
    {
        const auto written = juce::Time::fromISO8601 (timestamp[1].str()).toMilliseconds();
        // A second of slack either side of the run's start and end.
        EXPECT_GE (written, startMs - 1000) << lines[11];
        EXPECT_LE (written, endMs + 1000) << lines[11];
    }

    // The whole file is one JSON document whose values read back as they were given.
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_TRUE (parsed.isObject()) << text;
    juce::StringArray breadcrumbs;
    if (const auto* items = parsed["breadcrumbs"].getArray())
        for (const auto& item : *items)
            breadcrumbs.add (item.toString());
    EXPECT_EQ (breadcrumbs, expected.breadcrumbs);
    EXPECT_EQ (parsed["hostName"].toString(), juce::String::fromUTF8 (expected.hostName.c_str()));

    const auto trace = parsed["stackTrace"].toString();
    EXPECT_TRUE (trace.endsWith ("\n")) << "every frame line ends with a line feed";
    // The trailing line feed is trimmed before splitting, so the last frame is not followed by an
    // empty line.
    const auto frameLines = juce::StringArray::fromLines (trace.trimEnd());
    EXPECT_GE (frameLines.size(), 3) << trace;

    // Every frame names its module by file, GNU build ID and offset in the file.
    const std::regex moduleOfFrame (
        R"re(.* module=[^ ]+( buildId=[0-9a-f]{8,})? offset=0x[0-9a-f]+)re");
    for (const auto& frame : frameLines)
        EXPECT_TRUE (std::regex_match (frame.toStdString(), moduleOfFrame)) << frame;
    EXPECT_TRUE (trace.contains (" buildId=")) << trace;
    // traceContains defaults to "ovlo-crash-child", so some frame must come from the child's own
    // code.
    EXPECT_TRUE (trace.contains (expected.traceContains)) << "frames of the crashing code:\n"
                                                          << trace;
}

} // namespace Ovlo::test
