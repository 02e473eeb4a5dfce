/*
 * Connects a bridge to real plug-in parameters through slider and toggle relays and their
 * parameter attachments, then drives the link in both directions from a page. The fixture follows
 * the editor's arrangement: parameters live in a tree with an undo manager, and the relays are
 * created first. The bridge then takes its options from each relay and from the control-index
 * receiver, and the attachments join parameters to relays last. Tests check the property and value
 * messages a page receives, and value changes from the page and from other threads. They also
 * check how drag events map to host gestures and undo steps, the state sent to a reconnecting
 * page, and the remembered control index.
 */
#include "web/LoopbackTestClients.h"

#include "editor/web/WebBridge.h"
#include "editor/web/WebParameterAttachments.h"
#include "editor/web/WebRelays.h"

#include <gtest/gtest.h>

#include <thread>

namespace Ovlo::web
{
namespace
{
using namespace test;

/** Just enough of a plug-in to own real parameters in a tree with an undo manager. */
class RelayTestProcessor : public juce::AudioProcessor
{
public:
    // undoManager is declared before parameters, so it is constructed before the tree takes its
    // address.
    RelayTestProcessor()
        : parameters (*this, &undoManager, "RelayTest", createLayout())
    {
    }

    // Four parameters: gain from -24 to 24 in 0.5 steps with default 0, and frequency from 20 to
    // 20000 with default 1000. The others are a four-choice slope that defaults to index 1 and a
    // bypass flag that defaults to off.
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        juce::NormalisableRange<float> frequencyRange (20.0f, 20000.0f);
        // The skew makes 1000 the normalised midpoint, 0.5. The initial-update test checks that
        // this skew reaches the page unchanged.
        frequencyRange.setSkewForCentre (1000.0f);

        return {
            std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { "gain", 1 }, "Gain",
                juce::NormalisableRange<float> (-24.0f, 24.0f, 0.5f), 0.0f,
                juce::AudioParameterFloatAttributes().withLabel ("dB")),
            std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { "frequency", 1 }, "Frequency", frequencyRange, 1000.0f,
                juce::AudioParameterFloatAttributes().withLabel ("Hz")),
            std::make_unique<juce::AudioParameterChoice> (
                juce::ParameterID { "slope", 1 }, "Slope",
                juce::StringArray { "6", "12", "24", "48" }, 1),
            std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "bypass", 1 }, "Bypass",
                                                        false),
        };
    }

    const juce::String getName() const override { return "Relay test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
};

/** Counts the change gestures that reach a parameter's listeners (and so the host). */
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }

    // Only gain registers this counter, so the counts cover gestures on gain alone.
    int begun = 0;
    int ended = 0;
};

/** The editor's arrangement: relays, then the bridge, then the attachments. */
class WebRelays : public ::testing::Test
{
protected:
    // The attachments are made in the body, after every member, including the bridge, has been
    // constructed. Gain's listener is added first so it sees any gesture an attachment starts.
    WebRelays()
    {
        gain.addListener (&gestures);
        sliderAttachments.push_back (std::make_unique<WebSliderParameterAttachment> (
            gain, gainRelay, &processor.undoManager));
        sliderAttachments.push_back (std::make_unique<WebSliderParameterAttachment> (
            frequency, frequencyRelay, &processor.undoManager));
        sliderAttachments.push_back (std::make_unique<WebSliderParameterAttachment> (
            slope, slopeRelay, &processor.undoManager));
        bypassAttachment = std::make_unique<WebToggleButtonParameterAttachment> (
            bypass, bypassRelay, &processor.undoManager);
    }

    // The listener is removed in the body, before any member is destroyed. The attachments,
    // declared last, are destroyed first, ahead of the bridge and the relays.
    ~WebRelays() override { gain.removeListener (&gestures); }

    juce::RangedAudioParameter& parameter (const char* id)
    {
        return *processor.parameters.getParameter (id);
    }
    // Converts the normalised value to real units; for example, 0.5 on gain gives 0 dB.
    float realValue (juce::RangedAudioParameter& p) const
    {
        return p.convertFrom0to1 (p.getValue());
    }

    /** Waits until the tree that feeds the undo history holds the parameter's current value. */
    void waitForUndoHistory (juce::RangedAudioParameter& p)
    {
        // The tree value that feeds the undo history may lag behind the parameter. This pumps
        // messages until the stored value exists and agrees with the parameter to within 1e-4 in
        // real units.
        ASSERT_TRUE (pumpMessagesUntil (
            [&]
            {
                const auto stored =
                    processor.parameters.state.getChildWithProperty ("id", p.paramID)["value"];
                return ! stored.isVoid() && std::abs ((float) stored - realValue (p)) < 1.0e-4f;
            }));
    }

    // Matches a message by event id and eventType, and also by payload value when a value is
    // given.
    static std::function<bool (const juce::var&)> isEvent (const juce::String& eventId,
                                                           const juce::String& eventType,
                                                           const juce::var& value = {})
    {
        return [=] (const juce::var& m)
        {
            return m["eventId"] == juce::var (eventId)
                   && m["payload"]["eventType"] == juce::var (eventType)
                   && (value.isVoid() || m["payload"]["value"] == value);
        };
    }

    // Order matters here: the parameter references need processor, and the bridge reads its
    // options from the relays, so both come before it.
    RelayTestProcessor processor;
    juce::RangedAudioParameter& gain = parameter ("gain");
    juce::RangedAudioParameter& frequency = parameter ("frequency");
    juce::RangedAudioParameter& slope = parameter ("slope");
    juce::RangedAudioParameter& bypass = parameter ("bypass");
    GestureCounter gestures;

    WebSliderRelay gainRelay { "gainSlider" };
    WebSliderRelay frequencyRelay { "frequencySlider" };
    WebSliderRelay slopeRelay { "slopeSlider" };
    WebToggleButtonRelay bypassRelay { "bypassToggle" };
    WebControlParameterIndexReceiver controlParameterIndexReceiver;

    // Each relay and the receiver contribute their own listeners and initialisation data to the
    // bridge options.
    WebBridge bridge { WebBrowserOptions()
                           .withNativeIntegrationEnabled()
                           .withOptionsFrom (gainRelay)
                           .withOptionsFrom (frequencyRelay)
                           .withOptionsFrom (slopeRelay)
                           .withOptionsFrom (bypassRelay)
                           .withOptionsFrom (controlParameterIndexReceiver) };
    BridgeAddress address { bridge.getResourceProviderRoot() };

    // Declared last, so the attachments are destroyed before the bridge and the relays they use.
    std::vector<std::unique_ptr<WebSliderParameterAttachment>> sliderAttachments;
    std::unique_ptr<WebToggleButtonParameterAttachment> bypassAttachment;
};

TEST_F (WebRelays, InitialUpdateCarriesRangeAndValueInRealUnits)
{
    WebSocketClient page (address);

    const struct
    {
        const char* relay;
        juce::RangedAudioParameter& parameter;
        float expectedValue;
    } sliders[] = {
        { "gainSlider", gain, 0.0f },
        { "frequencySlider", frequency, 1000.0f },
        { "slopeSlider", slope, 1.0f },
    };

    // For each slider, the page asks for an initial update and expects the properties first, then
    // the value.
    for (const auto& s : sliders)
    {
        // Slider event ids are "__juce__slider" followed by the relay name, for example
        // __juce__slidergainSlider.
        const auto eventId = juce::String ("__juce__slider") + s.relay;
        page.sendEvent (eventId, makeObject ({ { "eventType", "requestInitialUpdate" } }));
        const auto properties =
            page.waitForMessage (isEvent (eventId, "propertiesChanged"))["payload"];
        const auto& range = s.parameter.getNormalisableRange();

        EXPECT_FLOAT_EQ ((float) properties["start"], range.start) << s.relay;
        EXPECT_FLOAT_EQ ((float) properties["end"], range.end) << s.relay;
        EXPECT_FLOAT_EQ ((float) properties["skew"], range.skew) << s.relay;
        EXPECT_FLOAT_EQ ((float) properties["interval"], range.interval) << s.relay;
        EXPECT_EQ (properties["name"], juce::var (s.parameter.getName (100))) << s.relay;
        EXPECT_EQ (properties["label"], juce::var (s.parameter.getLabel())) << s.relay;
        EXPECT_EQ ((int) properties["numSteps"], s.parameter.getNumSteps()) << s.relay;
        EXPECT_EQ ((int) properties["parameterIndex"], s.parameter.getParameterIndex()) << s.relay;

        const auto value =
            page.waitForMessage (isEvent (eventId, "valueChanged"))["payload"]["value"];
        // Values travel in real units, for example 1000 for frequency rather than its normalised
        // 0.5.
        EXPECT_FLOAT_EQ ((float) value, s.expectedValue)
            << s.relay << " sends its value in real units";
    }

    EXPECT_NE (frequency.getNormalisableRange().skew, 1.0f) << "the skew reaches the page as it is";
    // Slope has four choices, so getNumSteps gives 4, and that is the number the page receives.
    EXPECT_EQ (slope.getNumSteps(), 4);

    page.sendEvent ("__juce__togglebypassToggle",
                    makeObject ({ { "eventType", "requestInitialUpdate" } }));
    const auto toggleProperties = page.waitForMessage (
        isEvent ("__juce__togglebypassToggle", "propertiesChanged"))["payload"];
    EXPECT_EQ (toggleProperties["name"], juce::var ("Bypass"));
    EXPECT_EQ ((int) toggleProperties["parameterIndex"], bypass.getParameterIndex());
    // Bypass must arrive as a boolean rather than 0 or 1.
    EXPECT_TRUE (page.waitForMessage (
                         isEvent ("__juce__togglebypassToggle", "valueChanged"))["payload"]["value"]
                     .isBool())
        << "toggles travel as booleans";
}

TEST_F (WebRelays, PageChangesSetParametersInRealUnits)
{
    WebSocketClient page (address);

    // 100 is outside gain's range and is clamped to its end, 24. 19000.5 is kept because frequency
    // has no interval. Slope 3 selects the last of four choices.
    const struct
    {
        const char* relay;
        juce::RangedAudioParameter& parameter;
        juce::var pageValue;
        float expected;
    } cases[] = {
        { "gainSlider", gain, -6.5, -6.5f },
        { "gainSlider", gain, 3, 3.0f },
        { "frequencySlider", frequency, 440.0, 440.0f },
        { "frequencySlider", frequency, 19000.5, 19000.5f },
        { "slopeSlider", slope, 3, 3.0f },
        { "gainSlider", gain, 100.0, 24.0f },
    };

    for (const auto& c : cases)
    {
        page.sendEvent (juce::String ("__juce__slider") + c.relay,
                        makeObject ({ { "eventType", "valueChanged" }, { "value", c.pageValue } }));
        // The wait's result is not asserted; the check below reports any mismatch.
        pumpMessagesUntil ([&] { return std::abs (realValue (c.parameter) - c.expected) < 0.01f; });
        // The tolerance grows with the target; for example, 19000.5 allows about 0.19.
        EXPECT_NEAR (realValue (c.parameter), c.expected, c.expected * 1.0e-5f + 1.0e-4f)
            << c.relay << " set to " << c.pageValue.toString();
    }

    page.sendEvent ("__juce__togglebypassToggle",
                    makeObject ({ { "eventType", "valueChanged" }, { "value", true } }));
    // A bool parameter stores on as 1 and off as 0 in its normalised value.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return bypass.getValue() == 1.0f; }))
        << "page toggle on sets bypass";

    page.sendEvent ("__juce__togglebypassToggle",
                    makeObject ({ { "eventType", "valueChanged" }, { "value", false } }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return bypass.getValue() == 0.0f; }))
        << "page toggle off clears bypass";
}

TEST_F (WebRelays, HostChangesFromAnyThreadReachThePage)
{
    WebSocketClient page (address);

    // The changes come from a plain thread, not the message thread, and the page must still
    // receive them.
    std::thread automation (
        [this]
        {
            // -12 on the linear -24 to 24 range is 0.25 normalised.
            gain.setValueNotifyingHost (gain.convertTo0to1 (-12.0f));
            bypass.setValueNotifyingHost (1.0f);
        });
    automation.join();

    // Matching on -12.0 shows that the value arrived in real units.
    const auto gainValue =
        page.waitForMessage (isEvent ("__juce__slidergainSlider", "valueChanged", -12.0));
    EXPECT_FALSE (gainValue.isVoid()) << "the page hears -12 dB in real units";

    const auto bypassValue =
        page.waitForMessage (isEvent ("__juce__togglebypassToggle", "valueChanged", true));
    EXPECT_TRUE (bypassValue["payload"]["value"].isBool())
        << "the page hears bypass on as a boolean";
}

TEST_F (WebRelays, EachDragIsOneGestureAndOneUndoStep)
{
    WebSocketClient page (address);
    // A drag sends start, values, then end. It waits for the gesture to end and the last value to
    // land, then for the tree to store it, so the undo history holds each drag before the next
    // begins.
    const auto drag = [&] (std::initializer_list<double> values)
    {
        page.sendEvent ("__juce__slidergainSlider",
                        makeObject ({ { "eventType", "sliderDragStarted" } }));

        for (auto v : values)
            page.sendEvent ("__juce__slidergainSlider",
                            makeObject ({ { "eventType", "valueChanged" }, { "value", v } }));

        page.sendEvent ("__juce__slidergainSlider",
                        makeObject ({ { "eventType", "sliderDragEnded" } }));
        // The last value of the list, for example -3 for the first drag.
        const auto last = (float) *(values.end() - 1);
        ASSERT_TRUE (
            pumpMessagesUntil ([&] { return gestures.ended > 0 && realValue (gain) == last; }));
        waitForUndoHistory (gain);
    };

    drag ({ -1.0, -2.0, -3.0 });
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    gestures.begun = gestures.ended = 0;
    drag ({ -4.0, -5.0 });
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);

    // Undoing the second drag returns gain to -3, the end of the first. A second undo returns it
    // to the default 0.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FLOAT_EQ (realValue (gain), -3.0f) << "one undo takes back the whole second drag";
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FLOAT_EQ (realValue (gain), 0.0f) << "the next one the whole first drag";
}

TEST_F (WebRelays, ChangesOutsideADragAreCompleteGestures)
{
    WebSocketClient page (address);

    // A lone valueChanged with no drag still opens and closes one gesture on gain.
    page.sendEvent ("__juce__slidergainSlider",
                    makeObject ({ { "eventType", "valueChanged" }, { "value", 6.0 } }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gestures.ended == 1; }));
    EXPECT_EQ (gestures.begun, 1);
    waitForUndoHistory (gain);

    page.sendEvent ("__juce__togglebypassToggle",
                    makeObject ({ { "eventType", "valueChanged" }, { "value", true } }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bypass.getValue() == 1.0f; }));
    waitForUndoHistory (bypass);

    // Bypass was changed last, so the first undo reverts only it and leaves gain at 6.
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_EQ (bypass.getValue(), 0.0f) << "the toggle change is its own undo step";
    EXPECT_FLOAT_EQ (realValue (gain), 6.0f);
    ASSERT_TRUE (processor.undoManager.undo());
    EXPECT_FLOAT_EQ (realValue (gain), 0.0f);
}

TEST_F (WebRelays, GesturesStayBalancedWhatTheHostIsSent)
{
    WebSocketClient page (address);
    const auto send = [&] (const char* eventType) {
        page.sendEvent ("__juce__slidergainSlider", makeObject ({ { "eventType", eventType } }));
    };

    // The sequence is an end with no start, then two starts, then a value, with no end to close
    // the open gesture.
    send ("sliderDragEnded");
    send ("sliderDragStarted");
    send ("sliderDragStarted");
    page.sendEvent ("__juce__slidergainSlider",
                    makeObject ({ { "eventType", "valueChanged" }, { "value", 2.0 } }));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return realValue (gain) == 2.0f; }));

    EXPECT_EQ (gestures.begun, 1) << "a repeated drag start opens no second gesture";
    EXPECT_EQ (gestures.ended, 0) << "a drag end without a start closes nothing";

    // Destroying the gain attachment closes the gesture still open from the first start.
    sliderAttachments.front().reset();
    EXPECT_EQ (gestures.ended, 1) << "a drag left open by a vanished page ends with its attachment";
}

TEST_F (WebRelays, ReconnectingPageGetsAFreshStateOfEveryRelay)
{
    {
        // The first page waits for the initial gain value, then disconnects when this block ends.
        WebSocketClient first (address);
        first.waitForMessage (isEvent ("__juce__slidergainSlider", "valueChanged", 0.0));
    }

    // These values change while no page is connected, and the next page must receive them unasked.
    gain.setValueNotifyingHost (gain.convertTo0to1 (9.5f));
    bypass.setValueNotifyingHost (1.0f);

    WebSocketClient second (address);

    for (const auto* eventId : { "__juce__slidergainSlider", "__juce__sliderfrequencySlider",
                                 "__juce__sliderslopeSlider", "__juce__togglebypassToggle" })
        EXPECT_FALSE (second.waitForMessage (isEvent (eventId, "propertiesChanged")).isVoid())
            << eventId << " sends its properties to a new connection unasked";

    EXPECT_FALSE (
        second.waitForMessage (isEvent ("__juce__slidergainSlider", "valueChanged", 9.5)).isVoid());
    EXPECT_FALSE (
        second.waitForMessage (isEvent ("__juce__togglebypassToggle", "valueChanged", true))
            .isVoid());
}

TEST_F (WebRelays, ControlUnderTheMouseIsRemembered)
{
    WebSocketClient page (address);
    EXPECT_EQ (controlParameterIndexReceiver.getControlParameterIndex(), -1) << "before any report";

    // Numbers and numeric strings are taken. A non-numeric string leaves the previous index, 2, in
    // place, and -1 is stored like any other value.
    const struct
    {
        juce::var reported;
        int expected;
    } cases[] = {
        { 3, 3 }, { "2", 2 }, { "not a number", 2 }, { 1.0, 1 }, { -1, -1 }, { "-1", -1 },
    };

    auto resultId = 0;

    for (const auto& c : cases)
    {
        // The answer to a call sent after the report shows that the report was handled.
        page.sendEvent ("__juce__controlParameterIndexChanged", c.reported);
        page.invoke ("noSuchFunction", {}, ++resultId);
        page.waitForResult (resultId);
        // Because the answer to the following call has arrived, the report has already been
        // handled when the index is read.
        EXPECT_EQ (controlParameterIndexReceiver.getControlParameterIndex(), c.expected)
            << "after reporting " << juce::JSON::toString (c.reported);
    }
}

} // namespace
} // namespace Ovlo::web
