/*
 * Test helpers that replace process-wide state for an object's lifetime and restore it in the
 * destructor. One swaps the HOME variable, the other the desktop-action callbacks.
 */
#pragma once

#include "editor/NativeFunctions.h"
#include "support/ProcessorFixture.h"

#include <cstdlib>
#include <string>

namespace Ovlo::test
{
/** Points HOME at a fresh temporary folder for its lifetime. */
class TemporaryHome
{
public:
    TemporaryHome()
    {
        // TemporaryFile only names a path; this line turns it into a directory.
        folder.getFile().createDirectory();

        // When HOME is unset, savedHome stays empty and the destructor unsets it again.
        if (const auto* previous = std::getenv ("HOME"))
            savedHome = previous;

        setenv ("HOME", folder.getFile().getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryHome()
    {
        if (savedHome.has_value())
            setenv ("HOME", savedHome->c_str(), 1);
        else
            unsetenv ("HOME");

        folder.getFile().deleteRecursively();
    }

    [[nodiscard]] juce::File getFolder() const { return folder.getFile(); }

private:
    juce::TemporaryFile folder;
    std::optional<std::string> savedHome;
};

/** Records what the page asks of the desktop instead of opening a browser or file manager. */
class RecordedDesktopActions
{
public:
    RecordedDesktopActions()
        : saved (getDesktopActions())
    {
        // The lambdas capture this, so they must not be called after the object is destroyed; the
        // destructor reinstalls the saved actions. Opening an address reports success.
        getDesktopActions() = { [this] (const juce::URL& url)
                                {
                                    openedAddresses.add (url.toString (true));
                                    return true;
                                },
                                [this] (const juce::File& folder)
                                { revealedFolders.add (folder); } };
    }

    ~RecordedDesktopActions() { getDesktopActions() = saved; }

    juce::StringArray openedAddresses;
    juce::Array<juce::File> revealedFolders;

private:
    DesktopActions saved;
};

} // namespace Ovlo::test
