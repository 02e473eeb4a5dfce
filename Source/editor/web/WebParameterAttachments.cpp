#include "WebParameterAttachments.h"

namespace Ovlo::web
{
namespace
{
constexpr int maxNameLength = 100;
}

//==============================================================================
WebSliderParameterAttachment::WebSliderParameterAttachment (juce::RangedAudioParameter& parameterIn,
                                                            WebSliderRelay& relayIn,
                                                            juce::UndoManager* undoManager)
    : relay (relayIn)
    , parameter (parameterIn)
    , attachment (parameterIn, [this] (float newValue) { relay.setValue (newValue); }, undoManager)
{
    relay.addListener (this);
    sendInitialUpdate();
}

WebSliderParameterAttachment::~WebSliderParameterAttachment()
{
    relay.removeListener (this);

    // A page that vanished mid-drag must not leave the host inside a gesture.
    if (dragging)
        attachment.endGesture();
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

    attachment.sendInitialUpdate();
}

void WebSliderParameterAttachment::sliderValueChanged (WebSliderRelay*)
{
    if (dragging)
        attachment.setValueAsPartOfGesture (relay.getValue());
    else
        attachment.setValueAsCompleteGesture (relay.getValue());
}

void WebSliderParameterAttachment::sliderDragStarted (WebSliderRelay*)
{
    if (dragging)
        return;

    dragging = true;
    attachment.beginGesture();
}

void WebSliderParameterAttachment::sliderDragEnded (WebSliderRelay*)
{
    if (! dragging)
        return;

    dragging = false;
    attachment.endGesture();
}

//==============================================================================
WebToggleButtonParameterAttachment::WebToggleButtonParameterAttachment (
    juce::RangedAudioParameter& parameterIn,
    WebToggleButtonRelay& relayIn,
    juce::UndoManager* undoManager)
    : relay (relayIn)
    , parameter (parameterIn)
    , attachment (parameterIn,
                  [this] (float newValue) { relay.setToggleState (newValue >= 0.5f); },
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

    attachment.sendInitialUpdate();
}

void WebToggleButtonParameterAttachment::toggleStateChanged (bool newState)
{
    attachment.setValueAsCompleteGesture (newState ? 1.0f : 0.0f);
}

} // namespace Ovlo::web
