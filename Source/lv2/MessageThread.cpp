#include "lv2/MessageThread.h"

namespace Ovlo::lv2
{
MessageThread::MessageThread()
    : juce::Thread ("oVlo message thread")
{
    startThread();
    started.wait (-1);
}

MessageThread::~MessageThread()
{
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        manager->stopDispatchLoop();

    // Only now may the loop's thread take the message manager down: stopDispatchLoop() still
    // uses it after posting the message that ends the loop.
    stopRequested.signal();
    stopThread (-1);
}

void MessageThread::callAndWait (const std::function<void()>& function)
{
    auto* manager = juce::MessageManager::getInstance();

    if (manager->isThisTheMessageThread())
    {
        function();
        return;
    }

    manager->callFunctionOnMessageThread (
        [] (void* data) -> void*
        {
            (*static_cast<const std::function<void()>*> (data))();
            return nullptr;
        },
        const_cast<std::function<void()>*> (&function));
}

void MessageThread::run()
{
    juce::initialiseJuce_GUI();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();

    juce::MessageManager::getInstance()->runDispatchLoop();
    stopRequested.wait (-1);

    // Timers, helpers and other shared objects of the framework go with the loop.
    juce::shutdownJuce_GUI();
}

} // namespace Ovlo::lv2
