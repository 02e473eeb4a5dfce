#pragma once

#include "WebRelays.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace Ovlo::web
{
namespace detail
{
/** juce::ParameterAttachment's behaviour (values in real units, gestures, one undo transaction
    per gesture), except that a parameter change made on another thread only raises a flag that
    a message-thread timer picks up. juce::ParameterAttachment posts a message instead, which on
    the audio thread would lock the message queue and could allocate. Changes made on the
    message thread are passed on at once. */
class ParameterLink : private juce::AudioProcessorParameter::Listener, private juce::Timer
{
public:
    /** parameterChanged gets the new value in real units, always on the message thread. */
    ParameterLink (juce::RangedAudioParameter& parameter,
                   std::function<void (float)> parameterChanged, juce::UndoManager* undoManager);
    ~ParameterLink() override;

    /** Calls parameterChanged with the current value. */
    void sendInitialUpdate();

    void beginGesture();
    void endGesture();

    /** These change the parameter only when the value differs from its current one. */
    void setValueAsPartOfGesture (float realValue);
    void setValueAsCompleteGesture (float realValue);

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void timerCallback() override;

    juce::RangedAudioParameter& parameter;
    std::function<void (float)> parameterChanged;
    juce::UndoManager* undoManager;
    std::atomic<bool> changedOnAnotherThread { false };

    JUCE_DECLARE_NON_COPYABLE (ParameterLink)
};
} // namespace detail

/** Keeps a page slider and a host parameter in step, in the parameter's real units.

    The page's drag start and end become the parameter's change gesture; with an undo manager
    each drag, and each change made outside a drag, becomes one undo step. Parameter changes
    from any thread reach the page on the message thread. Create and destroy it on the message
    thread, after and before the relay respectively; a drag still open at destruction is ended.
    A change from another thread (host automation on the audio thread) reaches the page within
    a frame, from a message-thread timer; the audio thread only sets a flag.
*/
class WebSliderParameterAttachment : private WebSliderRelay::Listener
{
public:
    /** Sends the initial update at once. */
    WebSliderParameterAttachment (juce::RangedAudioParameter& parameter, WebSliderRelay& relay,
                                  juce::UndoManager* undoManager = nullptr);
    ~WebSliderParameterAttachment() override;

    /** Sends the page the parameter's range ("propertiesChanged": start, end, skew, name,
        label, numSteps, interval, parameterIndex), then its value ("valueChanged"). */
    void sendInitialUpdate();

private:
    void sliderValueChanged (WebSliderRelay*) override;
    void sliderDragStarted (WebSliderRelay*) override;
    void sliderDragEnded (WebSliderRelay*) override;
    void initialUpdateRequested (WebSliderRelay*) override { sendInitialUpdate(); }

    WebSliderRelay& relay;
    juce::RangedAudioParameter& parameter;
    detail::ParameterLink link;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebSliderParameterAttachment)
};

/** Keeps a page toggle and a host parameter in step: on is a parameter value of at least 0.5,
    and each change from the page is one complete gesture (one undo step with an undo manager).
    Lifetime rules as for WebSliderParameterAttachment. */
class WebToggleButtonParameterAttachment : private WebToggleButtonRelay::Listener
{
public:
    /** Sends the initial update at once. */
    WebToggleButtonParameterAttachment (juce::RangedAudioParameter& parameter,
                                        WebToggleButtonRelay& relay,
                                        juce::UndoManager* undoManager = nullptr);
    ~WebToggleButtonParameterAttachment() override;

    /** Sends the page "propertiesChanged" (name, parameterIndex), then the state
        ("valueChanged"). */
    void sendInitialUpdate();

private:
    void toggleStateChanged (bool newState) override;
    void initialUpdateRequested() override { sendInitialUpdate(); }

    WebToggleButtonRelay& relay;
    juce::RangedAudioParameter& parameter;
    detail::ParameterLink link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebToggleButtonParameterAttachment)
};

} // namespace Ovlo::web
