/*
 * Runs each lookup from start on its own std::thread, which walks the preset files through
 * PresetManager::findUserPresetByName and checks the search's stop flag before each file. A shared
 * Search holds the name, the flags and the result. Both the thread and the searches list own it,
 * so a stopped search outlives cancel. Every public call takes the mutex, and a thread is joined
 * only once it has raised ended, except in the destructor.
 */
#include "presets/UserPresetLookup.h"

#include <atomic>

namespace Ovlo
{
struct UserPresetLookup::Search
{
    explicit Search (juce::String nameToFind)
        : name (std::move (nameToFind))
    {
    }

    const juce::String name;
    std::atomic<bool> stop { false }, ended { false };
    std::optional<PresetManager::UserPresetFile> found; // written before `ended` is raised
};

UserPresetLookup::~UserPresetLookup()
{
    const std::lock_guard<std::mutex> guard (lock);
    for (auto& [search, thread] : searches)
    {
        // The threads never take the lock, so joining while holding it waits only for each one's
        // current file.
        search->stop = true;
        thread.join();
    }
}

void UserPresetLookup::start (const juce::String& name)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (current != nullptr)
        current->stop = true;
    joinEndedSearches();

    current = std::make_shared<Search> (name);
    searches.emplace_back (current,
                           [search = current]
                           {
                               auto result = PresetManager::findUserPresetByName (
                                   search->name, [&search] { return search->stop.load(); });
                               if (! search->stop)
                                   search->found = std::move (result);
                               // Raised last, after found is written, so a caller that sees ended
                               // reads a complete result.
                               search->ended = true;
                           });
}

void UserPresetLookup::cancel()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (current != nullptr)
        current->stop = true;
    current.reset();
    joinEndedSearches();
}

std::optional<PresetManager::UserPresetFile> UserPresetLookup::takeFound()
{
    const std::lock_guard<std::mutex> guard (lock);
    if (current == nullptr || ! current->ended)
        return std::nullopt;

    auto found = std::move (current->found);
    current.reset();
    joinEndedSearches();
    return found;
}

bool UserPresetLookup::isLookingUp() const
{
    const std::lock_guard<std::mutex> guard (lock);
    // A search that ended empty stops counting as looking, though current stays set until the next
    // start or cancel.
    return current != nullptr && ! (current->ended && ! current->found.has_value());
}

void UserPresetLookup::joinEndedSearches()
{
    for (auto it = searches.begin(); it != searches.end();)
    {
        if (it->first->ended)
        {
            it->second.join();
            it = searches.erase (it);
        }
        else
        {
            ++it;
        }
    }
}
} // namespace Ovlo
