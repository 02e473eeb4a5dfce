#pragma once

#include <atomic>

namespace Ovlo
{
/** The page's preset edit mode: on or off, the state of the working preset being edited, and
    whether the morph preview plays instead of that state. Set by the page's functions on the
    message thread; readable from any thread. */
class PresetEditMode
{
public:
    /** Turns edit mode on at the first state, without preview. */
    void enter() noexcept { reset (true); }
    /** Turns edit mode off and forgets the state and the preview. */
    void leave() noexcept { reset (false); }

    [[nodiscard]] bool isActive() const noexcept { return active.load(); }

    [[nodiscard]] int getStateIndex() const noexcept { return stateIndex.load(); }
    void setStateIndex (int index) noexcept { stateIndex = index; }

    [[nodiscard]] bool isMorphPreview() const noexcept { return morphPreview.load(); }
    void setMorphPreview (bool preview) noexcept { morphPreview = preview; }

private:
    std::atomic<bool> active { false };
    std::atomic<int> stateIndex { 0 };
    std::atomic<bool> morphPreview { false };

    void reset (bool isOn) noexcept
    {
        active = isOn;
        stateIndex = 0;
        morphPreview = false;
    }
};

} // namespace Ovlo
