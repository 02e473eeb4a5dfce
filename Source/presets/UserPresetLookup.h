#pragma once

#include "presets/PresetManager.h"

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace Ovlo
{
/** Looks a user preset up by name in the user presets folder on a thread of its own, so that a
    host restoring a project never waits on that folder (a slow disk, thousands of files, a FIFO
    someone left there). One lookup counts at a time: starting another or cancelling makes the
    earlier one stop at its next file and drops its result. Every call returns at once and may
    come from any thread; only the destructor waits, for the file being read to end. */
class UserPresetLookup
{
public:
    UserPresetLookup() = default;
    ~UserPresetLookup();

    UserPresetLookup (const UserPresetLookup&) = delete;
    UserPresetLookup& operator= (const UserPresetLookup&) = delete;

    /** Starts looking for the first user preset file whose preset carries exactly `name`. */
    void start (const juce::String& name);

    /** Stops the current lookup and forgets its result. */
    void cancel();

    /** The preset the current lookup found, once, after which the lookup is over; nothing while
        it runs, when it found none, or after a cancel. */
    [[nodiscard]] std::optional<PresetManager::UserPresetFile> takeFound();

    /** True from start until takeFound gave the result, the search ended without one, or a
        cancel. */
    [[nodiscard]] bool isLookingUp() const;

private:
    struct Search;

    /** Joins the threads of searches that ended. Called with `lock` held. */
    void joinEndedSearches();

    mutable std::mutex lock;
    std::shared_ptr<Search> current;
    std::vector<std::pair<std::shared_ptr<Search>, std::thread>> searches;
};
} // namespace Ovlo
