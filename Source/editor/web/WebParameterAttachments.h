#pragma once

#include "WebRelays.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Ovlo::web
{

/** Keeps a page slider and a host parameter in step, in the parameter's real units.

    The page's drag start and end become the parameter's change gesture; with an undo manager
    each drag, and each change made outside a drag, becomes one undo step. Parameter changes
    from any thread reach the page on the message thread. Create and destroy it on the message
    thread, after and before the relay respectively; a drag still open at destruction is ended.
*/
class WebSliderParameterAttachment : private WebSliderRelay::Listener
{
public:
    /** Sends the initial update at once. */
    WebSliderParameterAttachment (juce::RangedAudioParameter& parameter,
                                  WebSliderRelay& relay,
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
    juce::ParameterAttachment attachment;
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
    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebToggleButtonParameterAttachment)
};

} // namespace Ovlo::web
