#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace Ovlo::lv2
{
/** The framework's message loop for a plug-in whose host knows nothing of it: a thread of its
    own that owns the message manager and runs its loop while any LV2 instance or UI is alive.
    Timers, asynchronous calls and the editor's page bridge run there. Hold it through a
    juce::SharedResourcePointer; the last holder stops the loop and the thread. */
class MessageThread : private juce::Thread
{
public:
    MessageThread();
    ~MessageThread() override;

    /** Runs `function` on the message thread and returns when it has run. */
    void callAndWait (const std::function<void()>& function);

private:
    void run() override;

    juce::WaitableEvent started, stopRequested;
};

} // namespace Ovlo::lv2
