/*
 * Reads a file only after the opened descriptor itself has been checked to be a regular file, and
 * keeps a size bound both from fstat and during the read loop. openRegularFile opens without
 * blocking, checks with fstat, then turns blocking back on. readRegularFile holds that descriptor
 * in a Descriptor, which closes it on every return path, and readRegularTextFile turns the bytes
 * into a string. Each failure leaves its reason in the optional whyNot out-parameter.
 */
#include "files/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ovlo::files
{
namespace
{
// When whyNot is null the reason is dropped, so every caller may pass nullptr.
void setReason (juce::String* whyNot, const juce::String& reason)
{
    if (whyNot != nullptr)
        *whyNot = reason;
}

// Owns the descriptor so each early return in readRegularFile closes it. Copying is deleted so
// that two owners never close the same number.
struct Descriptor
{
    explicit Descriptor (int fdToOwn)
        : fd (fdToOwn)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;

    int fd;
};
} // namespace

int openRegularFile (const juce::File& file, juce::String* whyNot)
{
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; it is cleared again once
    // the descriptor is known to be a regular file, where it has no effect anyway.
    const auto fd =
        ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        setReason (whyNot, "cannot open: " + juce::String (std::strerror (errno)));
        return -1;
    }

    struct stat status
    {
    };
    // A failed fstat is also reported as "not a regular file". The descriptor is closed here
    // because the caller only receives -1.
    if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (fd);
        setReason (whyNot, "not a regular file");
        return -1;
    }

    const auto flags = ::fcntl (fd, F_GETFL);
    if (flags >= 0)
        ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);

    return fd;
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t maxBytes,
                                                  juce::String* whyNot)
{
    const Descriptor descriptor { openRegularFile (file, whyNot) };
    if (descriptor.fd < 0)
        return std::nullopt;

    struct stat status
    {
    };
    // A negative size reported by fstat is refused with the same "larger than" reason as an
    // oversized one.
    if (::fstat (descriptor.fd, &status) != 0 || status.st_size < 0
        || (unsigned long long) status.st_size > maxBytes)
    {
        setReason (whyNot, "larger than " + juce::String ((juce::uint64) maxBytes) + " bytes");
        return std::nullopt;
    }

    // One byte more than the bound is asked for, so a file that grew since fstat is noticed.
    juce::MemoryBlock content ((size_t) status.st_size + 1, false);
    size_t filled = 0;
    for (;;)
    {
        // Growth when the block is full, for example with st_size 10 and maxBytes 100: it starts
        // at 11 bytes and, once full, grows to min(101, 23) = 23. When a full block already holds
        // maxBytes + 1 bytes, the file is refused.
        if (filled == content.getSize())
        {
            if (filled > maxBytes)
            {
                setReason (whyNot,
                           "larger than " + juce::String ((juce::uint64) maxBytes) + " bytes");
                return std::nullopt;
            }
            content.setSize (juce::jmin (maxBytes + 1, filled * 2 + 1), false);
        }

        const auto got = ::read (descriptor.fd, static_cast<char*> (content.getData()) + filled,
                                 content.getSize() - filled);
        // An interrupted read is simply retried. Any other error ends the read with its errno
        // text.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            setReason (whyNot, "cannot read: " + juce::String (std::strerror (errno)));
            return std::nullopt;
        }
        if (got == 0)
            break;
        filled += (size_t) got;
    }

    if (filled > maxBytes)
    {
        setReason (whyNot, "larger than " + juce::String ((juce::uint64) maxBytes) + " bytes");
        return std::nullopt;
    }

    // Drops the spare byte, and any slack left by growth, before the block is returned.
    content.setSize (filled, false);
    return content;
}

std::optional<juce::String> readRegularTextFile (const juce::File& file, size_t maxBytes,
                                                 juce::String* whyNot)
{
    const auto content = readRegularFile (file, maxBytes, whyNot);
    if (! content)
        return std::nullopt;

    // The whole read block is handed to createStringFromData, so the maxBytes bound also limits
    // the text.
    return juce::String::createStringFromData (content->getData(), (int) content->getSize());
}
} // namespace Ovlo::files
