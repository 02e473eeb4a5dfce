/*
 * Builds a JSON crash report in two stages, so that the signal-handler path works only from fixed
 * buffers and strings built beforehand. prepare runs whenever a report field changes. It renders
 * everything except the signal name, stack and timestamp into whichever of two slots is not
 * published, precomputes the file paths and local-time offsets, and then publishes that slot's
 * index. write seals the object, so later prepare calls do nothing, then streams the published
 * slot through a fixed buffer into a temporary file named after the process and renames it over
 * the report path. Stack frames are described from backtrace, the loader's module list and ELF
 * build-id notes, and the timestamp is formatted by hand from the prepared offsets.
 */
#include "crash/PreparedCrashReport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovlo
{
namespace
{
constexpr juce::int64 msPerSecond = 1000;
constexpr juce::int64 msPerDay = 86400 * msPerSecond;

// Rounds toward negative infinity, unlike plain division: floorDivide (-1500, 1000) gives -2, not
// -1, so an instant before 1970 falls in the earlier second and day.
juce::int64 floorDivide (juce::int64 value, juce::int64 divisor) noexcept
{
    const auto quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

/** The offset from UTC of the local clock at an instant, as the C library's local time gives
    it (the framework's clock fields come from there). */
int localClockOffset (juce::int64 millisSinceEpoch)
{
    const auto seconds = (time_t) floorDivide (millisSinceEpoch, msPerSecond);
    std::tm local {};
    localtime_r (&seconds, &local);
    // tm_gmtoff is the offset in seconds east of UTC, daylight saving included, for the local time
    // of that whole second.
    return (int) local.tm_gmtoff;
}

/** The offset the framework writes after the clock fields. */
int frameworkOffset (juce::int64 millisSinceEpoch)
{
    return juce::Time (millisSinceEpoch).getUTCOffsetSeconds();
}

/** Year, month (1 to 12) and day of a count of days since 1970-01-01, in the proleptic
    Gregorian calendar; plain arithmetic. */
void civilFromDays (juce::int64 days, juce::int64& year, int& month, int& day) noexcept
{
    // Traced for day 0: the shifted count is 719468, era 4 leaves dayOfEra 135080, yearOfEra comes
    // to 369, dayOfYear to 306 and shiftedMonth to 10, giving day 1, month 1 and year 369 + 1600 +
    // 1, so 1970-01-01. Months are counted from March, which is why January and February add one
    // to the year.
    days += 719468;
    const auto era = floorDivide (days, 146097);
    const auto dayOfEra = days - era * 146097;
    const auto yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const auto dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const auto shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = (int) (dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = (int) (shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

/** Writes `value` in decimal with at least `width` digits; returns the new end. */
char* writeDigits (char* out, juce::int64 value, int width) noexcept
{
    // Digits are collected least significant first and then copied out reversed; the sign is
    // dropped, so a caller writes any minus itself. writeDigits (out, 7, 2) writes 07 and no
    // terminator; the do-while gives one digit even for zero.
    char reversed[24];
    int count = 0;
    auto remaining = value < 0 ? -value : value;

    do
    {
        reversed[count++] = (char) ('0' + remaining % 10);
        remaining /= 10;
    } while (remaining != 0 && count < (int) sizeof (reversed));

    while (count < width && count < (int) sizeof (reversed))
        reversed[count++] = '0';

    while (count > 0)
        *out++ = reversed[--count];

    return out;
}

// Repeats after short writes and after EINTR; any other error returns false, possibly with part of
// the data already written.
bool writeAll (int fd, const char* data, size_t size) noexcept
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }

        data += written;
        size -= (size_t) written;
    }
    return true;
}

/** The two-character escape of a byte, or 0 when it needs none or the \u form. */
char shortEscape (unsigned char byte) noexcept
{
    switch (byte)
    {
        case '"':
            return '"';
        case '\\':
            return '\\';
        case '\n':
            return 'n';
        case '\r':
            return 'r';
        case '\t':
            return 't';
        default:
            return 0;
    }
}

/** Escapes one byte into `out` (room for 6); returns the number of bytes written. */
int escapeByte (unsigned char byte, char* out) noexcept
{
    if (const auto escape = shortEscape (byte))
    {
        out[0] = '\\';
        out[1] = escape;
        return 2;
    }

    if (byte < 0x20)
    {
        static constexpr char hex[] = "0123456789abcdef";
        out[0] = '\\';
        out[1] = 'u';
        out[2] = '0';
        out[3] = '0';
        out[4] = hex[byte >> 4];
        out[5] = hex[byte & 15];
        return 6;
    }

    out[0] = (char) byte;
    return 1;
}

// Adds a member line with two leading spaces, a trailing comma and a CRLF ending; the value is
// escaped, but the name is copied as it is, so callers pass plain literal names.
void appendQuotedLine (std::string& destination, const char* name, const juce::String& value)
{
    destination += "  \"";
    destination += name;
    destination += "\": \"";
    appendEscapedJson (destination, value);
    destination += "\",\r\n";
}
} // namespace

//==============================================================================
OffsetStep OffsetStep::find (juce::int64 nowMs, int (*offsetAt) (juce::int64))
{
    // Until a change is found, before and after both hold the current offset; if none of the next
    // 400 day-ends differs, the step stays flat.
    OffsetStep step;
    step.before = step.after = offsetAt (nowMs);

    for (int day = 1; day <= 400; ++day)
    {
        const auto end = nowMs + day * msPerDay;

        if (offsetAt (end) == step.before)
            continue;

        // The change lies within this day: narrow it down to the second. Near a change the
        // framework's offset can depend on earlier calls (the C library caches a guess), so
        // the value after it is the one the day ends with.
        step.after = offsetAt (end);
        // Bisection keeps unchanged on the old offset and changed on the new one; each pass halves
        // the gap, so 17 passes bring a full day down to a second or less.
        auto unchanged = end - msPerDay, changed = end;

        while (changed - unchanged > msPerSecond)
        {
            const auto middle = unchanged + (changed - unchanged) / 2;
            (offsetAt (middle) == step.before ? unchanged : changed) = middle;
        }

        // localClockOffset reads whole seconds, so the change is first rounded down to its second:
        // for changed 5,000,400 the candidate is 5,000,000. When that second still reads the old
        // offset, the millisecond found by bisection is kept.
        step.changeAtMs = floorDivide (changed, msPerSecond) * msPerSecond;

        if (offsetAt (step.changeAtMs) == step.before)
            step.changeAtMs = changed;

        break;
    }

    return step;
}

LocalTimeOffsets LocalTimeOffsets::find (juce::int64 nowMs)
{
    // Two steps are kept because the timestamp's clock digits and its offset suffix come from
    // different sources, which may disagree near a change; nowMs lets prepare judge how old they
    // are.
    return { OffsetStep::find (nowMs, localClockOffset), OffsetStep::find (nowMs, frameworkOffset),
             nowMs };
}

int formatIso8601 (juce::int64 millisSinceEpoch, const LocalTimeOffsets& offsets,
                   char* destination) noexcept
{
    // Local milliseconds are UTC plus the offset in force at that instant; floorDivide keeps the
    // time of day positive, so local -1 ms is day -1 at 23:59:59.999.
    const auto local = millisSinceEpoch + (juce::int64) offsets.fields.at (millisSinceEpoch) * 1000;
    const auto days = floorDivide (local, msPerDay);
    const auto msOfDay = local - days * msPerDay;

    juce::int64 year;
    int month, day;
    civilFromDays (days, year, month, day);

    auto* out = destination;
    // writeDigits drops the sign, so a negative year gets its minus here; years past 9999 simply
    // take more digits.
    if (year < 0)
        *out++ = '-';
    out = writeDigits (out, year, 4);
    *out++ = '-';
    out = writeDigits (out, month, 2);
    *out++ = '-';
    out = writeDigits (out, day, 2);
    *out++ = 'T';
    out = writeDigits (out, msOfDay / 3600000, 2);
    *out++ = ':';
    out = writeDigits (out, (msOfDay / 60000) % 60, 2);
    *out++ = ':';
    out = writeDigits (out, (msOfDay / 1000) % 60, 2);
    *out++ = '.';
    out = writeDigits (out, msOfDay % 1000, 3);

    // As the framework writes it: whole minutes, the sign taken from the hours.
    const auto offsetSeconds = offsets.suffix.at (millisSinceEpoch);

    if (offsetSeconds == 0)
    {
        *out++ = 'Z';
    }
    else
    {
        // Worked through: 3600 seconds gives +01:00 and -5400 gives minutes -90, hours -1, so
        // -01:30. Leftover seconds below a whole minute are dropped.
        const auto minutes = offsetSeconds / 60;
        const auto hours = minutes / 60;
        *out++ = hours < 0 ? '-' : '+';
        out = writeDigits (out, hours, 2);
        *out++ = ':';
        out = writeDigits (out, (minutes < 0 ? -minutes : minutes) % 60, 2);
    }

    return (int) (out - destination);
}

// Reads the UTF-8 form byte by byte and stops at its first zero byte.
void appendEscapedJson (std::string& destination, const juce::String& text)
{
    char escaped[6];

    for (const auto* byte = text.toRawUTF8(); *byte != 0; ++byte)
        destination.append (escaped, (size_t) escapeByte ((unsigned char) *byte, escaped));
}

//==============================================================================
PreparedCrashReport::PreparedCrashReport()
{
    // The first capture loads the unwinder, which must not happen inside a signal handler.
    [[maybe_unused]] const auto primed = backtrace (frames.data(), maxFrames);
}

// The reporter calls this with its breadcrumb lock held, so calls never overlap. A signal arriving
// meanwhile still reads the complete, earlier published slot.
void PreparedCrashReport::prepare (const Fields& fields, const juce::File& destination)
{
    // Once write has sealed the object, no slot is rewritten, so the one being written to disk
    // stays intact.
    if (sealed.load())
        return;

    // Published index 0 leaves slot 1 free. Any other value picks slot 0, including the negative
    // one that write treats as nothing prepared.
    const auto index = published.load() == 0 ? 1 : 0;
    auto& slot = slots[(size_t) index];

    slot.head.clear();
    slot.head += "{\r\n";
    appendQuotedLine (slot.head, "pluginVersion", fields.pluginVersion);
    appendQuotedLine (slot.head, "buildDate", fields.buildDate);
    appendQuotedLine (slot.head, "osName", fields.osName);
    appendQuotedLine (slot.head, "osVersion", fields.osVersion);
    appendQuotedLine (slot.head, "hostName", fields.hostName);
    appendQuotedLine (slot.head, "hostVersion", fields.hostVersion);
    slot.head += "  \"exceptionType\": \"";

    slot.breadcrumbsLine = "  \"breadcrumbs\": [";
    for (int i = 0; i < fields.breadcrumbs.size(); ++i)
    {
        if (i > 0)
            slot.breadcrumbsLine += ", ";
        slot.breadcrumbsLine += '"';
        appendEscapedJson (slot.breadcrumbsLine, fields.breadcrumbs[i]);
        slot.breadcrumbsLine += '"';
    }
    slot.breadcrumbsLine += "],\r\n";

    slot.path = destination.getFullPathName().toStdString();
    // Leaves room for the path, a dot, the process id, .tmp and the terminator, so
    // makeTemporaryPath fills it without allocating.
    slot.temporaryPath.assign (slot.path.size() + 32, 0);

    slot.folders.clear();
    // Each parent is inserted at the front, so the list runs from the outermost folder inward, the
    // order in which write creates them; the root itself is left out.
    for (auto folder = destination.getParentDirectory(); ! folder.isRoot();
         folder = folder.getParentDirectory())
        slot.folders.insert (slot.folders.begin(), folder.getFullPathName().toStdString());

    const auto now = juce::Time::currentTimeMillis();
    const auto& previous = slots[(size_t) (1 - index)].offsets;
    // The other slot's offsets are reused for up to an hour unless the clock has gone back;
    // foundAtMs 0 marks offsets never found. Recomputing probes up to 400 days for each of the two
    // sources, so it is not repeated for every breadcrumb.
    const auto stillValid = previous.foundAtMs != 0 && now - previous.foundAtMs < 3600 * 1000
                            && now >= previous.foundAtMs;
    slot.offsets = stillValid ? previous : LocalTimeOffsets::find (now);

    // Stored only after the slot is complete, so the handler never sees a half-built slot.
    published.store (index);
}

bool PreparedCrashReport::write (const char* exceptionType) noexcept
{
    // Sealing first stops every later prepare, so the published slot cannot change during this
    // write.
    sealed.store (true);

    const auto index = published.load();
    // A negative index means prepare has never run, so there is nothing to write.
    if (index < 0)
        return false;

    auto& slot = slots[(size_t) index];

    // mkdir's result is ignored: an existing folder fails harmlessly, and any real failure shows
    // up at open.
    for (const auto& folder : slot.folders)
        mkdir (folder.c_str(), 0777);

    const auto* temporaryPath = makeTemporaryPath (slot);
    const auto fd = open (temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;

    const auto written = writeTo (fd, slot, exceptionType);
    const auto closed = close (fd) == 0;

    // The report appears under its final name only when it is complete, because rename replaces
    // any older report in one step. On any failure, the partial temporary file is removed instead.
    if (written && closed && rename (temporaryPath, slot.path.c_str()) == 0)
        return true;

    unlink (temporaryPath);
    return false;
}

const char* PreparedCrashReport::makeTemporaryPath (Slot& slot) noexcept
{
    // Named after the process, so that two processes crashing at once never share a file.
    auto* out = slot.temporaryPath.data();
    // For the path /d/crash_report.json and process 4321, this gives
    // /d/crash_report.json.4321.tmp; the last memcpy also copies the terminator.
    memcpy (out, slot.path.data(), slot.path.size());
    out += slot.path.size();
    *out++ = '.';
    out = writeDigits (out, getpid(), 1);
    memcpy (out, ".tmp", 5);
    return slot.temporaryPath.data();
}

bool PreparedCrashReport::writeTo (int fd, const Slot& slot, const char* exceptionType) noexcept
{
    static constexpr char afterType[] = "\",\r\n"
                                        "  \"errorMessage\": \"Crash in oVlo plugin\",\r\n"
                                        "  \"stackTrace\": \"";
    static constexpr char afterTrace[] = "\",\r\n";
    static constexpr char beforeTime[] = "  \"crashTimestamp\": \"";
    static constexpr char end[] = "\"\r\n}\r\n";

    timespec now {};
    clock_gettime (CLOCK_REALTIME, &now);
    // The time is read here with clock_gettime; the offsets prepared earlier turn it into local
    // time without any time-zone lookup.
    const auto nowMs = (juce::int64) now.tv_sec * 1000 + now.tv_nsec / 1000000;
    char timestamp[48];
    const auto timestampLength = formatIso8601 (nowMs, slot.offsets, timestamp);

    outputUsed = 0;
    // The chain stops at the first failed step. Pieces follow in order: the head, ending in
    // exceptionType's opening quote, then the escaped signal name, the fixed message, the stack
    // trace, the breadcrumbs and the timestamp, with the final flush emptying the buffer.
    return append (fd, slot.head.data(), slot.head.size())
           && appendEscaped (fd, exceptionType, strlen (exceptionType))
           && append (fd, afterType, sizeof (afterType) - 1) && writeStackTrace (fd)
           && append (fd, afterTrace, sizeof (afterTrace) - 1)
           && append (fd, slot.breadcrumbsLine.data(), slot.breadcrumbsLine.size())
           && append (fd, beforeTime, sizeof (beforeTime) - 1)
           && append (fd, timestamp, (size_t) timestampLength) && append (fd, end, sizeof (end) - 1)
           && flush (fd);
}

bool PreparedCrashReport::writeStackTrace (int fd) noexcept
{
    // Each frame becomes one line of symbol, an optional [signal frame], then module, buildId and
    // offset. Lines are separated by a backslash and n, which the JSON string decodes as a line
    // break.
    const auto count = backtrace (frames.data(), maxFrames);
    auto ok = true;

    for (int i = 0; i < count && ok; ++i)
    {
        ok = writeFrameSymbol (fd, frames[(size_t) i]);

        if (ok && isSignalTrampoline (frames[(size_t) i]))
            ok = append (fd, " [signal frame]", 15);

        // The offset is the frame address minus the module's load bias, so it matches addresses in
        // the module's own file.
        const auto module = findModule (frames[(size_t) i]);
        if (ok && module.found)
            ok = writeFrameModule (fd, module, (uintptr_t) frames[(size_t) i] - module.loadBias);

        ok = ok && append (fd, "\\n", 2);
    }

    return ok;
}

bool PreparedCrashReport::writeFrameSymbol (int fd, void* frame) noexcept
{
    // The symbol line goes through a pipe: backtrace_symbols_fd needs no heap, unlike
    // backtrace_symbols. The pipe never blocks; a line that does not fit is cut short.
    int ends[2];
    if (pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return true; // the frame keeps only its module

    backtrace_symbols_fd (&frame, 1, ends[1]);
    // Closing the write end lets the reads below end at end of file once the line is drained.
    close (ends[1]);

    auto ok = true;
    for (;;)
    {
        const auto got = read (ends[0], pipeInput.data(), pipeInput.size());

        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;

        auto size = (size_t) got;
        // Trailing line feeds are dropped so that the module details follow on the same line.
        while (size > 0 && pipeInput[size - 1] == '\n')
            --size;

        ok = ok && appendEscaped (fd, pipeInput.data(), size);
    }

    close (ends[0]);
    return ok;
}

bool PreparedCrashReport::isSignalTrampoline (const void* frame) noexcept
{
#if defined(__x86_64__)
    // The C library's return from a signal handler: mov $15, %rax; syscall. The frame after it
    // is the interrupted instruction itself, not a return address.
    static constexpr unsigned char sigreturn[] = { 0x48, 0xc7, 0xc0, 0x0f, 0x00,
                                                   0x00, 0x00, 0x0f, 0x05 };
    const auto module = findModule (frame);
    return module.found && module.path != nullptr && strstr (module.path, "/libc.so") != nullptr
           && memcmp (frame, sigreturn, sizeof (sigreturn)) == 0;
#else
    juce::ignoreUnused (frame);
    return false;
#endif
}

PreparedCrashReport::Module PreparedCrashReport::findModule (const void* address) noexcept
{
    struct Search
    {
        uintptr_t address;
        Module module;
    } search { (uintptr_t) address, {} };

    // The callback returns 1 at the first module with a loadable segment containing the address,
    // which ends the walk; returning 0 moves on to the next module.
    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void* context) noexcept -> int
        {
            auto& wanted = *static_cast<Search*> (context);
            auto contains = false;

            for (int i = 0; i < info->dlpi_phnum && ! contains; ++i)
            {
                const auto& header = info->dlpi_phdr[i];
                const auto start = info->dlpi_addr + header.p_vaddr;
                contains = header.p_type == PT_LOAD && wanted.address >= start
                           && wanted.address < start + header.p_memsz;
            }

            if (! contains)
                return 0;

            auto& module = wanted.module;
            module.found = true;
            module.loadBias = info->dlpi_addr;
            module.path = info->dlpi_name;

            for (int i = 0; i < info->dlpi_phnum && module.buildIdSize == 0; ++i)
                if (info->dlpi_phdr[i].p_type == PT_NOTE)
                    findBuildId (info->dlpi_addr + info->dlpi_phdr[i].p_vaddr,
                                 info->dlpi_phdr[i].p_memsz, module);
            return 1;
        },
        &search);

    return search.module;
}

void PreparedCrashReport::findBuildId (uintptr_t notes, size_t size, Module& module) noexcept
{
    // Names and descriptions are padded to four bytes. A note with name size 4 and description
    // size 20 takes 12 + 4 + 20 = 36 bytes, header included.
    const auto aligned = [] (size_t n) { return (n + 3) & ~(size_t) 3; };
    size_t offset = 0;

    while (offset + sizeof (ElfW (Nhdr)) <= size)
    {
        const auto* note = reinterpret_cast<const ElfW (Nhdr)*> (notes + offset);
        const auto* name = reinterpret_cast<const char*> (note + 1);
        const auto* description =
            reinterpret_cast<const unsigned char*> (name + aligned (note->n_namesz));
        const auto next =
            offset + sizeof (ElfW (Nhdr)) + aligned (note->n_namesz) + aligned (note->n_descsz);

        // A note that would run past the segment ends the search without a build id.
        if (next > size)
            return;

        if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && memcmp (name, "GNU", 4) == 0)
        {
            // Points into the mapped note itself; writeFrameModule prints it as hex.
            module.buildId = description;
            module.buildIdSize = note->n_descsz;
            return;
        }

        offset = next;
    }
}

bool PreparedCrashReport::writeFrameModule (int fd, const Module& module, uintptr_t offset) noexcept
{
    // The main program has no name in the loader's list; its file is /proc/self/exe.
    const char* path = module.path;
    if (path == nullptr || *path == 0)
    {
        // readlink writes no terminator and returns -1 on failure, so the zero goes after what it
        // wrote, or at the start, which leaves an empty name.
        const auto length = readlink ("/proc/self/exe", programPath.data(), programPath.size() - 1);
        programPath[(size_t) std::max<ssize_t> (length, 0)] = 0;
        path = programPath.data();
    }

    const auto* slash = strrchr (path, '/');
    const auto* name = slash != nullptr ? slash + 1 : path;

    static constexpr char hex[] = "0123456789abcdef";
    auto ok = append (fd, " module=", 8) && appendEscaped (fd, name, strlen (name));

    if (module.buildIdSize > 0)
    {
        ok = ok && append (fd, " buildId=", 9);
        for (size_t i = 0; i < module.buildIdSize && ok; ++i)
        {
            const char digits[2] = { hex[module.buildId[i] >> 4], hex[module.buildId[i] & 15] };
            ok = append (fd, digits, 2);
        }
    }

    // Leaves room for 0x and two hex digits per byte of an address. Digits fill from the end, so
    // offset 0x1a2b prints as 0x1a2b and 0 as 0x0.
    char digits[2 + 2 * sizeof (uintptr_t)];
    auto used = sizeof (digits);
    do
    {
        digits[--used] = hex[offset & 15];
        offset >>= 4;
    } while (offset != 0);
    digits[--used] = 'x';
    digits[--used] = '0';

    return ok && append (fd, " offset=", 8) && append (fd, digits + used, sizeof (digits) - used);
}

bool PreparedCrashReport::append (int fd, const char* data, size_t size) noexcept
{
    while (size > 0)
    {
        // The buffer is written out only when it is full and more bytes remain, so short pieces
        // collect into few write calls.
        if (outputUsed == output.size() && ! flush (fd))
            return false;

        const auto chunk = std::min (size, output.size() - outputUsed);
        memcpy (output.data() + outputUsed, data, chunk);
        outputUsed += chunk;
        data += chunk;
        size -= chunk;
    }
    return true;
}

bool PreparedCrashReport::appendEscaped (int fd, const char* data, size_t size) noexcept
{
    char escaped[6];

    for (size_t i = 0; i < size; ++i)
        if (! append (fd, escaped, (size_t) escapeByte ((unsigned char) data[i], escaped)))
            return false;

    return true;
}

bool PreparedCrashReport::flush (int fd) noexcept
{
    const auto ok = writeAll (fd, output.data(), outputUsed);
    // The buffer is emptied even when the write failed; the false result then stops the whole
    // report.
    outputUsed = 0;
    return ok;
}

} // namespace Ovlo
