#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <limits>
#include <string>
#include <vector>

namespace Ovlo
{
/** A step of a time-zone offset: `before` until `changeAtMs`, `after` from then on. Found in
    advance so that a time can be turned into local time without locks or file access. */
struct OffsetStep
{
    int before = 0, after = 0;
    juce::int64 changeAtMs = std::numeric_limits<juce::int64>::max();

    [[nodiscard]] int at (juce::int64 millisSinceEpoch) const noexcept
    {
        return millisSinceEpoch < changeAtMs ? before : after;
    }

    /** The offset given by `offsetAt` at `nowMs` and its next change within about 400 days. */
    static OffsetStep find (juce::int64 nowMs, int (*offsetAt) (juce::int64 millisSinceEpoch));
};

/** What the local-time form of an instant needs: the offset that gives the clock fields and
    the offset written after them (the framework computes the two differently near a change). */
struct LocalTimeOffsets
{
    OffsetStep fields, suffix;
    juce::int64 foundAtMs = 0;

    static LocalTimeOffsets find (juce::int64 nowMs);
};

/** Writes an instant as juce::Time::toISO8601 (true) would in the local zone the offsets
    describe ("2026-12-13T23:52:58.123+01:00", "Z" for UTC), without a terminating zero.
    Returns the length (at most 40). Async-signal-safe. */
int formatIso8601 (juce::int64 millisSinceEpoch, const LocalTimeOffsets& offsets,
                   char* destination) noexcept;

/** Appends `text` escaped for a JSON string: quote, backslash, line feed, carriage return and
    tab as their two-character escapes, other control characters as \u00XX, the rest as UTF-8. */
void appendEscapedJson (std::string& destination, const juce::String& text);

/** The crash report file, formatted in advance while the plug-in runs, so that a fatal signal
    only has to add the signal's name, the stack and the time, using nothing but calls that are
    safe in a signal handler.

    The fixed parts live in two slots: `prepare` formats into the one not published and then
    publishes it; `write` seals the report first, after which `prepare` changes nothing, so the
    slot being read is never written. */
class PreparedCrashReport
{
public:
    struct Fields
    {
        juce::String pluginVersion, buildDate, osName, osVersion, hostName, hostVersion;
        juce::StringArray breadcrumbs;
    };

    PreparedCrashReport();

    /** Formats the fixed parts and the place of the file. Allocates; never in a signal
        handler. Callers serialise their calls. Does nothing once the report is sealed. */
    void prepare (const Fields& fields, const juce::File& destination);

    /** Seals the report and writes it: a temporary file beside the destination, then renamed
        over it, so that an earlier report survives a write that fails. The stack is captured
        here. Async-signal-safe; returns false when the file could not be written. */
    bool write (const char* exceptionType) noexcept;

private:
    struct Slot
    {
        std::string head;            // from "{" to the opening quote of "exceptionType"
        std::string breadcrumbsLine; // "  \"breadcrumbs\": [...],\r\n"
        std::string path;
        std::vector<char> temporaryPath;  // path + ".PID.tmp", the number filled in at the crash
        std::vector<std::string> folders; // outermost first, each created if missing
        LocalTimeOffsets offsets;
    };

    /** The loaded file that holds an address, as the dynamic loader lists it. */
    struct Module
    {
        bool found = false;
        uintptr_t loadBias = 0; // address minus load bias = the address in the file's symbols
        const char* path = nullptr;
        const unsigned char* buildId = nullptr; // the GNU build ID note, in the mapped file
        size_t buildIdSize = 0;
    };

    static Module findModule (const void* address) noexcept;
    static bool isSignalTrampoline (const void* frame) noexcept;
    static void findBuildId (uintptr_t notes, size_t size, Module& module) noexcept;

    static const char* makeTemporaryPath (Slot& slot) noexcept;
    bool writeTo (int fd, const Slot& slot, const char* exceptionType) noexcept;
    /** One line a frame: the symbol line of backtrace_symbols_fd, then the frame's module as
        "module=NAME buildId=HEX offset=0xHEX", the offset counted in the file's own addresses,
        so that a debug file found by the build ID turns it into a function and a line. The frame
        of the C library's signal return is marked "[signal frame]": the one after it is the
        interrupted instruction, every other frame a return address. */
    bool writeStackTrace (int fd) noexcept;
    bool writeFrameSymbol (int fd, void* frame) noexcept;
    bool writeFrameModule (int fd, const Module& module, uintptr_t offset) noexcept;
    bool append (int fd, const char* data, size_t size) noexcept;
    bool appendEscaped (int fd, const char* data, size_t size) noexcept;
    bool flush (int fd) noexcept;

    std::array<Slot, 2> slots;
    std::atomic<int> published { -1 };
    std::atomic<bool> sealed { false };

    // Memory for the moment of the crash, set aside now.
    static constexpr int maxFrames = 128;
    std::array<void*, maxFrames> frames {};
    std::array<char, 16384> output {};
    size_t outputUsed = 0;
    std::array<char, 4096> pipeInput {};
    std::array<char, 4096> programPath {};

    JUCE_DECLARE_NON_COPYABLE (PreparedCrashReport)
};

} // namespace Ovlo
