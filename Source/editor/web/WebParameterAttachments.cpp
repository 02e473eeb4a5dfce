/*
 * Ties page controls to host parameters. ParameterLink listens to one parameter and hands every
 * change, in real units, to a callback on the message thread: directly when the change happens
 * there, otherwise through an atomic flag that a 60 Hz timer polls. Each attachment gives the link
 * a callback that sets the relay, and turns the relay's listener calls into the link's gesture
 * methods. The slider keeps a dragging flag so that every drag start and end pair up with one
 * begin and end of the change gesture.
 */
#include "WebParameterAttachments.h"

namespace Ovlo::web
{
namespace
{
// Longest parameter name, in characters, sent to the page in "propertiesChanged".
constexpr int maxNameLength = 100;
// A change made on another thread reaches the page at most about 1/60 s (17 ms) later.
constexpr int pollsPerSecond = 60;
} // namespace

//==============================================================================
namespace detail
{
ParameterLink::ParameterLink (juce::RangedAudioParameter& parameterIn,
                              std::function<void (float)> parameterChangedIn,
                              juce::UndoManager* undoManagerIn)
    : parameter (parameterIn)
    , parameterChanged (std::move (parameterChangedIn))
    , undoManager (undoManagerIn)
{
    parameter.addListener (this);
    // The timer runs for the link's whole life and checks the flag on every tick, even when
    // nothing has changed.
    startTimerHz (pollsPerSecond);
}

ParameterLink::~ParameterLink() { parameter.removeListener (this); }

void ParameterLink::sendInitialUpdate()
{
    // getValue is normalised to 0..1, and convertFrom0to1 maps it back to real units: with a range
    // of 20..20000, no skew and no interval, 0.5 becomes 10010.
    parameterChanged (parameter.convertFrom0to1 (parameter.getValue()));
}

void ParameterLink::beginGesture()
{
    // The transaction opens before the gesture, so every change made during the gesture falls into
    // one undo step.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    parameter.beginChangeGesture();
}

void ParameterLink::endGesture() { parameter.endChangeGesture(); }

void ParameterLink::setValueAsPartOfGesture (float realValue)
{
    const auto normalised = parameter.convertTo0to1 (realValue);

    // setValueNotifyingHost calls the parameter's listeners, this link among them. On the message
    // thread that sends the new value straight back to the page through parameterChanged.
    if (parameter.getValue() != normalised)
        parameter.setValueNotifyingHost (normalised);
}

void ParameterLink::setValueAsCompleteGesture (float realValue)
{
    const auto normalised = parameter.convertTo0to1 (realValue);

    // An unchanged value returns before beginGesture, so no empty gesture or empty undo
    // transaction is made.
    if (parameter.getValue() == normalised)
        return;

    beginGesture();
    parameter.setValueNotifyingHost (normalised);
    endGesture();
}

void ParameterLink::parameterValueChanged (int, float newValue)
{
    // Off the message thread only an atomic store happens, with no locking and no allocation. The
    // value is not kept, so several changes between two ticks reach the page as one update
    // carrying the latest value.
    if (juce::MessageManager::existsAndIsCurrentThread())
        parameterChanged (parameter.convertFrom0to1 (newValue));
    else
        changedOnAnotherThread.store (true, std::memory_order_release);
}

void ParameterLink::timerCallback()
{
    // Reading and clearing the flag in one exchange means a change that arrives during the
    // callback sets the flag again for the next tick instead of being lost. The acquire pairs with
    // the release store above.
    if (changedOnAnotherThread.exchange (false, std::memory_order_acquire))
        parameterChanged (parameter.convertFrom0to1 (parameter.getValue()));
}
} // namespace detail

//==============================================================================
WebSliderParameterAttachment::WebSliderParameterAttachment (juce::RangedAudioParameter& parameterIn,
                                                            WebSliderRelay& relayIn,
                                                            juce::UndoManager* undoManager)
    : relay (relayIn)
    , parameter (parameterIn)
    , link (
          parameterIn, [this] (float newValue) { relay.setValue (newValue); }, undoManager)
{
    // The link's callback uses relay, which is declared before link and so is bound before the
    // link starts listening.
    relay.addListener (this);
    sendInitialUpdate();
}

WebSliderParameterAttachment::~WebSliderParameterAttachment()
{
    // Removed first, so no relay event reaches this object while it is being destroyed.
    relay.removeListener (this);

    // A page that vanished mid-drag must not leave the host inside a gesture.
    if (dragging)
        link.endGesture();
}

void WebSliderParameterAttachment::sendInitialUpdate()
{
    const auto& range = parameter.getNormalisableRange();

    auto properties = juce::DynamicObject::Ptr (new juce::DynamicObject());
    properties->setProperty ("eventType", "propertiesChanged");
    properties->setProperty ("start", range.start);
    properties->setProperty ("end", range.end);
    properties->setProperty ("skew", range.skew);
    properties->setProperty ("name", parameter.getName (maxNameLength));
    properties->setProperty ("label", parameter.getLabel());
    properties->setProperty ("numSteps", parameter.getNumSteps());
    properties->setProperty ("interval", range.interval);
    properties->setProperty ("parameterIndex", parameter.getParameterIndex());
    relay.emitEvent (juce::var (properties.get()));

    // The value goes after the range, so the page already knows start and end when it places the
    // value.
    link.sendInitialUpdate();
}

void WebSliderParameterAttachment::sliderValueChanged (WebSliderRelay*)
{
    // Values that arrive during a drag join the open gesture. Any other value, such as one from a
    // click, is a gesture of its own.
    if (dragging)
        link.setValueAsPartOfGesture (relay.getValue());
    else
        link.setValueAsCompleteGesture (relay.getValue());
}

void WebSliderParameterAttachment::sliderDragStarted (WebSliderRelay*)
{
    // A repeated drag start is ignored, which keeps begin and end calls paired.
    if (dragging)
        return;

    dragging = true;
    link.beginGesture();
}

void WebSliderParameterAttachment::sliderDragEnded (WebSliderRelay*)
{
    // A drag end without a start is ignored, so endChangeGesture is never called without a
    // matching begin.
    if (! dragging)
        return;

    dragging = false;
    link.endGesture();
}

//==============================================================================
WebToggleButtonParameterAttachment::WebToggleButtonParameterAttachment (
    juce::RangedAudioParameter& parameterIn, WebToggleButtonRelay& relayIn,
    juce::UndoManager* undoManager)
    : relay (relayIn)
    , parameter (parameterIn)
    , link (
          parameterIn, [this] (float newValue) { relay.setToggleState (newValue >= 0.5f); },
          undoManager)
{
    relay.addListener (this);
    sendInitialUpdate();
}

WebToggleButtonParameterAttachment::~WebToggleButtonParameterAttachment()
{
    relay.removeListener (this);
}

void WebToggleButtonParameterAttachment::sendInitialUpdate()
{
    auto properties = juce::DynamicObject::Ptr (new juce::DynamicObject());
    properties->setProperty ("eventType", "propertiesChanged");
    properties->setProperty ("name", parameter.getName (maxNameLength));
    properties->setProperty ("parameterIndex", parameter.getParameterIndex());
    relay.emitEvent (juce::var (properties.get()));

    link.sendInitialUpdate();
}

void WebToggleButtonParameterAttachment::toggleStateChanged (bool newState)
{
    // On is sent as 1 and off as 0, in real units. The reverse path reads a real value of at least
    // 0.5 as on.
    link.setValueAsCompleteGesture (newState ? 1.0f : 0.0f);
}

} // namespace Ovlo::web
