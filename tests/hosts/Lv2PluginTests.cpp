// The built LV2 bundles as LV2 hosts use them: through lilv (the project's test host and the
// installed bundles), lv2apply and lv2_validate from Debian's lilv-utils and lv2-dev.

#include "hosts/Lv2Host.h"
#include "plugin/ProcessorWrapper.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include <cstdlib>
#include <deque>
#include <string>

namespace
{
// One plug-in edition as the tests address it: a display name for traces, the bundle folder given
// to the host, the plug-in URI lilv looks it up by, and the edition that builds the matching
// in-process processor.
struct Product
{
    const char* name;
    const char* bundle;
    const char* uri;
    Ovlo::Edition edition;
};

/** The bundle under test: the build's, or the installed bundle of the same name in the folder
    that OVLO_LV2_INSTALLED names (the release install test points it at an installed release). */
const char* bundleUnderTest (const char* built)
{
    // Read once per bundle while `products` is being initialised, so the variable must be set
    // before the test binary starts; changing it later has no effect.
    const auto* installed = std::getenv ("OVLO_LV2_INSTALLED");
    // An unset or empty variable both mean the build's own bundle is tested.
    if (installed == nullptr || *installed == 0)
        return built;

    // The returned C string must outlive this call, so each path is kept here. A deque is used
    // because push_back never moves existing elements, so pointers returned by earlier calls stay
    // valid.
    static std::deque<std::string> paths;
    paths.push_back (juce::File (installed)
                         .getChildFile (juce::File (built).getFileName())
                         .getFullPathName()
                         .toStdString());
    // For a built bundle `.../x/Foo.lv2` and OVLO_LV2_INSTALLED=/opt/lv2 this yields
    // `/opt/lv2/Foo.lv2`; only the last path component of the built bundle is kept.
    return paths.back().c_str();
}

// Index 0 is the Pro edition and index 1 the Free one; several tests below address them by that
// index.
const Product products[] {
    { "oVlo Pro", bundleUnderTest (OVLO_PRO_LV2_BUNDLE), "https://ovlo.audio/plugins/ovlo-pro",
      Ovlo::Edition::pro },
    { "oVlo Free", bundleUnderTest (OVLO_FREE_LV2_BUNDLE), "https://ovlo.audio/plugins/ovlo-free",
      Ovlo::Edition::free },
};

using Channels = std::vector<std::vector<float>>;

// The fixed seed makes every call with the same arguments return identical samples, so host and
// in-process renders of "the same input" really are the same.
Channels makeNoise (int numChannels, int numSamples, int seed = 7)
{
    juce::Random random (seed);
    // Every channel gets numSamples zeroed samples before filling.
    Channels channels ((size_t) numChannels, std::vector<float> ((size_t) numSamples));
    for (auto& channel : channels)
        for (auto& sample : channel)
            sample = (random.nextFloat() * 2.0f - 1.0f) * 0.5f;
    return channels;
}

/** Parameter settings in port units, by parameter ID (the port symbol). */
using Settings = std::vector<std::pair<std::string, float>>;

// Each pair is applied in order, so a repeated ID ends at its last value. An ID that matches no
// ranged parameter is silently ignored, and so is a parameter that is not a RangedAudioParameter.
void applySettings (juce::AudioProcessor& processor, const Settings& settings)
{
    // The value is given in port units (dB, Hz, choice index) and turned into the normalised 0..1
    // value the parameter stores via its own range.
    for (const auto& [id, value] : settings)
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
                ranged != nullptr && ranged->getParameterID() == juce::String (id))
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
}

/** The processor itself in the host's role: prepared, set, then run in blocks of `blockSize`
    (the last one shorter), optionally restored from a state first. */
Channels renderInProcess (Ovlo::Edition edition, double sampleRate, int blockSize,
                          const Channels& input, const Settings& settings,
                          const std::function<void (Ovlo::OvloAudioProcessor&)>& setUp = {})
{
    // A fresh processor per call, so no filter or ramp state leaks between renders.
    Ovlo::OvloAudioProcessorWrapper processor (edition);
    processor.prepareToPlay (sampleRate, blockSize);

    // The optional hook runs after preparation and before the settings, so a restored state or
    // preset can still be overridden by explicit settings.
    if (setUp != nullptr)
        setUp (processor);

    applySettings (processor, settings);
    // Copies only the first two input channels; processing happens in place on this copy, so
    // `input` must have at least two channels and any further ones are dropped.
    Channels output (input.begin(), input.begin() + 2);
    juce::MidiBuffer midi;
    // Length is taken from channel 0; channel 1 is assumed to be at least as long.
    const auto length = (int) input[0].size();

    // 3000 samples in blocks of 256 gives eleven full blocks and a last one of 184 samples.
    for (int start = 0; start < length; start += blockSize)
    {
        const auto count = juce::jmin (blockSize, length - start);
        // Pointers into the output vectors at this block's start, so the buffer below writes
        // straight into the result.
        float* channels[] = { output[0].data() + start, output[1].data() + start };
        // This constructor makes the buffer refer to the given channel pointers instead of
        // allocating, so processBlock's in-place output lands in `output`.
        juce::AudioBuffer<float> buffer (channels, 2, count);
        processor.processBlock (buffer, midi);
    }

    return output;
}

/** Runs `input` (the main pair only) through a host in blocks of `blockSize`. */
Channels renderInHost (Ovlo::test::Lv2Host& host, const Channels& input, int blockSize)
{
    // The main pair only: input must have at least two channels of equal length, and the output
    // always has exactly two.
    const auto length = (int) input[0].size();
    Channels output (2, std::vector<float> ((size_t) length));

    for (int start = 0; start < length; start += blockSize)
    {
        const auto count = juce::jmin (blockSize, length - start);
        // One slot per audio input the plug-in exposes; slots beyond the first two (the side-chain
        // pair on these bundles) stay null.
        std::vector<const float*> ins ((size_t) host.getNumAudioInputs(), nullptr);
        // Only the main stereo pair is connected, at this block's offset, so the plug-in sees the
        // same samples renderInProcess gives the processor.
        ins[0] = input[0].data() + start;
        ins[1] = input[1].data() + start;
        float* outs[] = { output[0].data() + start, output[1].data() + start };
        // Outputs are written in place into `output` at the same offset, so successive blocks fill
        // it end to end.
        host.run (ins.data(), outs, count);
    }

    return output;
}

/** The largest difference between two renders, with where it is. */
std::string compare (const Channels& actual, const Channels& expected, float tolerance,
                     int shift = 0)
{
    // Returns the first sample out of tolerance (channel 0 fully before channel 1), not the
    // largest one. The test `!(diff <= tolerance)` also fails when either sample is NaN. With
    // shift 3, actual[3..] is compared with expected[0..] and the loop stops when either side runs
    // out.
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i + (size_t) shift < actual[ch].size() && i < expected[ch].size(); ++i)
            if (! (std::abs (actual[ch][i + (size_t) shift] - expected[ch][i]) <= tolerance))
                return "channel " + std::to_string (ch) + " sample " + std::to_string (i) + ": "
                       + std::to_string (actual[ch][i + (size_t) shift]) + " instead of "
                       + std::to_string (expected[ch][i]);
    // An empty string means every compared sample matched, which the tests check with EXPECT_EQ
    // against "".
    return {};
}

// One value per parameter kind: a continuous percentage, a gain in dB, a switch, a frequency in Hz
// and two choice indices, all in port units.
const Settings someSettings { { "morph", 40.0f },          { "outputGain", -3.0f },
                              { "highpassEnabled", 1.0f }, { "highpassFreq", 120.0f },
                              { "lowpassSlope", 2.0f },    { "scaleType", 1.0f } };

} // namespace

//==============================================================================
TEST (Lv2Plugin, RunsWithEveryOptionalPortUnconnectedAndSoundsLikeTheProcessor)
{
    // 3000 samples is not a multiple of any block size above 1 in the loop, so each run also ends
    // with a short block.
    const Channels input = makeNoise (2, 3000);

    // 2 editions × 3 rates × 5 block sizes gives 30 host instances, each compared with its own
    // in-process render.
    for (const auto& product : products)
        for (const auto rate : { 44100.0, 48000.0, 96000.0 })
            for (const auto blockSize : { 1, 32, 64, 256, 1024 })
            {
                SCOPED_TRACE (std::string (product.name) + " at " + std::to_string ((int) rate)
                              + " Hz, blocks of " + std::to_string (blockSize));
                // A new host per combination, so no state carries over between rate or block-size
                // runs.
                Ovlo::test::Lv2Host host (product.bundle, product.uri, { rate, blockSize, true });
                ASSERT_TRUE (host.isLoaded());
                // Stereo main input plus a stereo side-chain; renderInHost depends on at least two
                // inputs to fill.
                ASSERT_EQ (host.getNumAudioInputs(), 4);

                // Settings go to the host's control ports by symbol, while renderInProcess applies
                // the same list to the processor by parameter ID; the two only line up because
                // symbols equal parameter IDs.
                for (const auto& [symbol, value] : someSettings)
                    host.setControlPort (symbol, value);

                const auto output = renderInHost (host, input, blockSize);
                const auto expected =
                    renderInProcess (product.edition, rate, blockSize, input, someSettings);
                // The tolerance of 1e-6 requires the plug-in to produce essentially the
                // processor's output, not merely something similar.
                EXPECT_EQ (compare (output, expected, 1.0e-6f), "");
            }
}

TEST (Lv2Plugin, InstalledBundlesDescribeEveryParameterInItsOwnUnits)
{
    // Installed as scripts/install-plugins.sh does, and found the way hosts find it.
    const juce::TemporaryFile folder;
    // The TemporaryFile itself is never created; only this child folder inside its path is, by the
    // copies below.
    const auto lv2Folder = folder.getFile().getChildFile (".lv2");

    // Each bundle is copied under its display name, so the test does not depend on the bundle's
    // own folder name.
    for (const auto& product : products)
        ASSERT_TRUE (
            juce::File (product.bundle)
                .copyDirectoryTo (lv2Folder.getChildFile (juce::String (product.name) + ".lv2")));

    // lilv_world_load_all reads LV2_PATH when it runs, so it must be set before that call; it is
    // unset right after so later tests and child processes see the normal search path.
    setenv ("LV2_PATH", lv2Folder.getFullPathName().toRawUTF8(), 1);
    auto* world = lilv_world_new();
    lilv_world_load_all (world);
    unsetenv ("LV2_PATH");

    // Each node this lambda returns is owned by the caller and must be freed with lilv_node_free;
    // the long-lived ones are freed together at the end of the test.
    const auto uri = [world] (const char* text) { return lilv_new_uri (world, text); };
    auto* inputClass = uri (LV2_CORE__InputPort);
    auto* controlClass = uri (LV2_CORE__ControlPort);
    auto* enumeration = uri (LV2_CORE__enumeration);
    auto* toggled = uri (LV2_CORE__toggled);
    auto* integer = uri (LV2_CORE__integer);
    auto* reportsLatency = uri (LV2_CORE__reportsLatency);
    auto* unitProperty = uri (LV2_UNITS__unit);
    auto* enabled = uri (LV2_CORE_PREFIX "enabled") /* not in JUCE's copy of lv2.h */;
    auto* latency = uri (LV2_CORE__latency);
    auto* notOnGui = uri (LV2_PORT_PROPS__notOnGUI);

    for (const auto& product : products)
    {
        SCOPED_TRACE (product.name);
        // The plugin pointer belongs to the world, not to this node, so the URI node can be freed
        // straight after the lookup.
        auto* pluginUri = uri (product.uri);
        const auto* plugin =
            lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri);
        lilv_node_free (pluginUri);
        ASSERT_NE (plugin, nullptr);

        Ovlo::OvloAudioProcessorWrapper processor (product.edition);
        const auto& parameters = processor.getParameters();
        int parameterPorts = 0;

        // Ports are walked in index order, and the n-th control input is matched with the
        // processor's n-th parameter, so port order must equal parameter order.
        for (uint32_t index = 0; index < lilv_plugin_get_num_ports (plugin); ++index)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, index);

            // Audio ports and control outputs such as the latency port are skipped; only control
            // inputs can be parameters.
            if (! lilv_port_is_a (plugin, port, controlClass)
                || ! lilv_port_is_a (plugin, port, inputClass))
                continue;

            const juce::String symbol (lilv_node_as_string (lilv_port_get_symbol (plugin, port)));

            // The host's enable switch is a control input with no processor parameter, so it is
            // skipped without consuming a parameter index.
            if (symbol == "enabled")
                continue;

            SCOPED_TRACE (symbol);
            // Guards the indexing below, so an extra port fails the test instead of reading past
            // the parameter list.
            ASSERT_LT (parameterPorts, parameters.size());
            auto& parameter =
                *dynamic_cast<juce::RangedAudioParameter*> (parameters[parameterPorts++]);
            EXPECT_EQ (symbol, parameter.getParameterID()) << "the parameter order is kept";

            // Free has no saturation: hosts are told not to show the two controls of it.
            const auto doesNothing = product.edition == Ovlo::Edition::free
                                     && (symbol == "driveScale" || symbol == "oversamplingFactor");
            // Every other control must not carry notOnGUI, so the flag is checked both ways.
            EXPECT_EQ (lilv_port_has_property (plugin, port, notOnGui), doesNothing);

            auto* designation = lilv_port_get (plugin, port, uri (LV2_CORE__designation));
            ASSERT_NE (designation, nullptr);
            EXPECT_EQ (juce::String (lilv_node_as_uri (designation)),
                       juce::String (product.uri) + ":" + parameter.getParameterID())
                << "the parameter keeps its URI";
            lilv_node_free (designation);

            auto* name = lilv_port_get_name (plugin, port);
            EXPECT_EQ (juce::String (lilv_node_as_string (name)), parameter.getName (256));
            lilv_node_free (name);

            // lilv allocates a node for each of the three values and the caller frees them.
            LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
            const auto& range = parameter.getNormalisableRange();
            EXPECT_FLOAT_EQ (lilv_node_as_float (minimum), range.start);
            EXPECT_FLOAT_EQ (lilv_node_as_float (maximum), range.end);
            // The port default is in port units, so the normalised default is converted back
            // through the parameter's range before comparing.
            EXPECT_FLOAT_EQ (lilv_node_as_float (defaultValue),
                             parameter.convertFrom0to1 (parameter.getDefaultValue()));
            lilv_node_free (defaultValue);
            lilv_node_free (minimum);
            lilv_node_free (maximum);

            // Choice parameters are checked as enumerated integer ports, switches as toggled
            // ports, and everything else by unit.
            if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
            {
                EXPECT_TRUE (lilv_port_has_property (plugin, port, enumeration));
                EXPECT_TRUE (lilv_port_has_property (plugin, port, integer));
                auto* points = lilv_port_get_scale_points (plugin, port);
                ASSERT_NE (points, nullptr);
                // One scale point per choice, so no choice is unreachable from a host's menu.
                EXPECT_EQ ((int) lilv_scale_points_size (points), choice->choices.size());

                LILV_FOREACH (scale_points, i, points)
                {
                    const auto* point = lilv_scale_points_get (points, i);
                    const auto value = lilv_node_as_float (lilv_scale_point_get_value (point));
                    // The point's value is rounded to the nearest index; e.g. a point at 2.0 must
                    // carry the label of choices[2].
                    EXPECT_EQ (
                        juce::String (lilv_node_as_string (lilv_scale_point_get_label (point))),
                        choice->choices[juce::roundToInt (value)])
                        << "scale points sit at the choice index, the port's own unit";
                }

                lilv_scale_points_free (points);
            }
            else if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)
            {
                EXPECT_TRUE (lilv_port_has_property (plugin, port, toggled));
            }
            else
            {
                auto* unit = lilv_port_get (plugin, port, unitProperty);
                const auto label = parameter.getLabel();
                // Only these three labels have a fixed LV2 unit URI.
                const juce::String expectedUnit = label == "dB"   ? LV2_UNITS__db
                                                  : label == "Hz" ? LV2_UNITS__hz
                                                  : label == "%"  ? LV2_UNITS__pc
                                                                  : "";
                // For a known label the port's unit must be exactly that URI. For any other label,
                // a unit must be present exactly when the label is non-empty.
                if (expectedUnit.isNotEmpty())
                    EXPECT_EQ (juce::String (unit != nullptr && lilv_node_is_uri (unit)
                                                 ? lilv_node_as_uri (unit)
                                                 : ""),
                               expectedUnit);
                else
                    EXPECT_EQ (unit == nullptr, label.isEmpty());
                lilv_node_free (unit);
            }
        }

        // Both editions expose the same number of parameter ports, Free included, since its
        // inactive controls are hidden rather than removed.
        EXPECT_EQ (parameterPorts, 18);

        // Searches the input ports for one designated lv2:enabled, which is how hosts find a
        // bypass switch.
        auto* enabledPort = lilv_plugin_get_port_by_designation (plugin, inputClass, enabled);
        ASSERT_NE (enabledPort, nullptr) << "the host's bypass switch";
        EXPECT_TRUE (lilv_port_has_property (plugin, enabledPort, toggled));
        // The plug-in must declare a latency output, which hosts use for delay compensation.
        EXPECT_TRUE (lilv_plugin_has_latency (plugin));
        // The index lilv reports as the latency port must also carry reportsLatency and the
        // lv2:latency designation.
        const auto* latencyPort =
            lilv_plugin_get_port_by_index (plugin, lilv_plugin_get_latency_port_index (plugin));
        EXPECT_TRUE (lilv_port_has_property (plugin, latencyPort, reportsLatency));
        auto* designated = lilv_port_get (plugin, latencyPort, uri (LV2_CORE__designation));
        EXPECT_TRUE (designated != nullptr && lilv_node_equals (designated, latency));
        lilv_node_free (designated);
    }

    // The plugin URI nodes and inline designation nodes are handled separately above; these are
    // the ten kept for the whole test.
    for (auto* node : std::initializer_list<LilvNode*> { inputClass, controlClass, enumeration,
                                                         toggled, integer, reportsLatency,
                                                         unitProperty, enabled, latency, notOnGui })
        lilv_node_free (node);

    lilv_world_free (world);
    // The copied bundles live outside the TemporaryFile's own path, so the folder is removed
    // explicitly.
    folder.getFile().deleteRecursively();
}

TEST (Lv2Plugin, TheHostsBypassSwitchBypassesAndKeepsTheLatency)
{
    // 40 blocks of 256 give 10240 samples per render.
    constexpr int blockSize = 256;
    const auto input = makeNoise (2, blockSize * 40);

    for (const auto& product : products)
    {
        SCOPED_TRACE (product.name);

        // The reported latency is the processor's own, whatever it is.
        Ovlo::OvloAudioProcessorWrapper reference (product.edition);
        reference.prepareToPlay (48000.0, blockSize);
        // The expected latency is taken from a processor prepared at the same rate and block size
        // the hosts use.
        const auto expectedLatency = reference.getLatencySamples();

        // Two ways to bypass: the host's enable port switched off, or the plug-in's own bypass
        // parameter switched on. Both must sound identical.
        struct Case
        {
            const char* name;
            const char* port;
            float value;
        };

        // Each case runs on a fresh host so the first one's bypass cannot leak into the second.
        for (const auto& c : { Case { "enable switch off", "enabled", 0.0f },
                               Case { "bypass on", "bypass", 1.0f } })
        {
            SCOPED_TRACE (c.name);
            Ovlo::test::Lv2Host host (product.bundle, product.uri, 48000.0, blockSize);
            ASSERT_TRUE (host.isLoaded());
            host.setControlPort (c.port, c.value);
            const auto output = renderInHost (host, input, blockSize);
            // Read after rendering, since the plug-in writes its output ports while running.
            EXPECT_EQ ((int) host.getControlPort ("latency"), expectedLatency);

            const auto bypassed = renderInProcess (product.edition, 48000.0, blockSize, input,
                                                   { { "bypass", 1.0f } });
            // Either switch must give the processor's own bypassed output, latency included,
            // within 1e-6.
            EXPECT_EQ (compare (output, bypassed, 1.0e-6f), "");

            const auto processed = renderInProcess (product.edition, 48000.0, blockSize, input, {});
            // Some sample must differ by more than 1e-3, so a render that simply ignores the
            // switch cannot pass.
            EXPECT_NE (compare (output, processed, 1.0e-3f), "") << "bypass changes the sound";
        }

        // Back on: processing resumes, and the plug-in's own switch stays the host's to set.
        Ovlo::test::Lv2Host host (product.bundle, product.uri, 48000.0, blockSize);
        // A full render in bypass first, then the switch goes back on for the same instance.
        host.setControlPort ("enabled", 0.0f);
        renderInHost (host, input, blockSize);
        // Turning the host switch back on must not leave the plug-in's own bypass parameter set,
        // or the second render would stay bypassed.
        host.setControlPort ("enabled", 1.0f);
        const auto resumed = renderInHost (host, input, blockSize);
        EXPECT_EQ ((int) host.getControlPort ("latency"), expectedLatency);
        const auto bypassed =
            renderInProcess (product.edition, 48000.0, blockSize, input, { { "bypass", 1.0f } });
        // Resumed output must differ from the bypassed render somewhere by more than 1e-3.
        EXPECT_NE (compare (resumed, bypassed, 1.0e-3f), "");
    }
}

TEST (Lv2Plugin, StateSavedInOneInstanceRestoresInAnotherThroughLilv)
{
    constexpr int blockSize = 128;
    // 40 blocks of 128 samples at 48 kHz is 5120 samples, about 107 ms.
    const auto warmUp = makeNoise (2, blockSize * 40, 3); // longer than every 50 ms ramp
    const auto input = makeNoise (2, blockSize * 40, 5);
    const Settings settings {
        { "morph", 64.0f }, { "outputGain", -4.5f },    { "oversamplingFactor", 0.0f },
        { "mix", 80.0f },   { "lowpassEnabled", 1.0f }, { "lowpassFreq", 6000.0f }
    };

    for (const auto& product : products)
    {
        SCOPED_TRACE (product.name);
        // The settings include controls beyond those compared in the audio, so restoring is
        // checked for values as well as for sound.
        Ovlo::test::Lv2Host saved (product.bundle, product.uri, 48000.0, blockSize);
        ASSERT_TRUE (saved.isLoaded());

        for (const auto& [symbol, value] : settings)
            saved.setControlPort (symbol, value);

        // The warm-up lets parameter ramps reach their targets before the state is saved.
        renderInHost (saved, warmUp, blockSize);
        const auto state = saved.saveState();
        // The saved state must use the `<plugin URI>:state` key; the whole state text is printed
        // on failure.
        ASSERT_NE (state.find (std::string (product.uri) + ":state"), std::string::npos) << state;

        Ovlo::test::Lv2Host restored (product.bundle, product.uri, 48000.0, blockSize);
        // Restoring into a separate instance proves the state carries everything, not just what
        // the instance already held.
        ASSERT_TRUE (restored.restoreState (state));

        // Restoring must also put each control port back to the saved value, not only the internal
        // state.
        for (const auto& [symbol, value] : settings)
            EXPECT_FLOAT_EQ (restored.getControlPort (symbol), value) << symbol;

        // Both continue from the same state; the restored one starts from silence in its
        // filters, so compare once the ramps and filters have settled.
        renderInHost (restored, warmUp, blockSize);
        // `saved` has already run the warm-up, so both instances have now seen it before the
        // compared input.
        const auto a = renderInHost (saved, input, blockSize);
        const auto b = renderInHost (restored, input, blockSize);
        EXPECT_EQ (compare (a, b, 1.0e-6f), "");

        // A project saved by the plug-in's earlier LV2 build kept the same blob as base64 text
        // in the framework's encoding under "<URI>:StateString".
        juce::MemoryBlock blob;
        // The blob is produced the way the framework saves the processor's state, so the text
        // below matches what an older project would hold.
        Ovlo::OvloAudioProcessorWrapper source (product.edition);
        source.prepareToPlay (48000.0, blockSize);
        // Values different from the `settings` above, so a restore that reused the earlier state
        // would be caught.
        applySettings (source, { { "outputGain", -7.0f }, { "morph", 100.0f } });
        source.getStateInformation (blob);
        // A minimal Turtle preset holding the blob as a base64 string under the `<plugin
        // URI>:StateString` key, the form older projects stored.
        const auto legacy = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                            "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                            "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                            "<urn:ovlo:state> a pset:Preset ; lv2:appliesTo <"
                            + std::string (product.uri) + "> ; state:state [ <"
                            + std::string (product.uri) + ":StateString> \""
                            + blob.toBase64Encoding().toStdString() + "\" ] .\n";
        // A fresh instance, so only the legacy text can have produced its sound.
        Ovlo::test::Lv2Host old (product.bundle, product.uri, 48000.0, blockSize);
        ASSERT_TRUE (old.restoreState (legacy));
        const auto fromOldProject = renderInHost (old, input, blockSize);
        // The reference restores the identical blob directly into a processor, so both sides start
        // from the same bytes.
        const auto expected = renderInProcess (
            product.edition, 48000.0, blockSize, input, {},
            [&blob] (Ovlo::OvloAudioProcessor& processor)
            { processor.setStateInformation (blob.getData(), (int) blob.getSize()); });
        EXPECT_EQ (compare (fromOldProject, expected, 1.0e-6f), "");
    }
}

// The state exactly as the earlier LV2 build (the framework's wrapper) wrote it into a host's
// project, after a host had set Output Gain -7, Morph 90 and Oversampling Off in it.
TEST (Lv2Plugin, LoadsTheStateAProjectSavedWithTheEarlierLv2Build)
{
    constexpr int blockSize = 256;
    // The fixture is a Pro project, so only the Pro bundle is loaded below.
    const auto turtle = juce::File (OVLO_HOST_TEST_FIXTURES)
                            .getChildFile ("framework-lv2-state-pro.ttl")
                            .loadFileAsString()
                            .toStdString();
    // An empty string means the fixture file is missing or unreadable, which would otherwise show
    // up later as a confusing parse failure.
    ASSERT_FALSE (turtle.empty());

    // The base64 text is the part between `:StateString> "` and the next quote. If the marker is
    // absent the result is empty and decoding below yields no usable state.
    const auto encoded = juce::String (turtle)
                             .fromFirstOccurrenceOf (":StateString> \"", false, false)
                             .upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock blob;
    ASSERT_TRUE (blob.fromBase64Encoding (encoded));
    // The blob is in the framework's binary XML form; a null result means it is not.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);

    // Looks up a PARAM child by id and returns its value. -1000 stands for "not found" so the
    // checks below fail with a clear value rather than passing by accident.
    const auto saved = [&xml] (const char* id)
    {
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return (float) param->getDoubleAttribute ("value");
        return -1000.0f;
    };
    EXPECT_FLOAT_EQ (saved ("outputGain"), -7.0f);
    EXPECT_FLOAT_EQ (saved ("morph"), 90.0f);

    // Only the Pro edition wrote this fixture, so Free is not tested here.
    Ovlo::test::Lv2Host host (products[0].bundle, products[0].uri, 48000.0, blockSize);
    ASSERT_TRUE (host.isLoaded());
    // restoreState gets the whole Turtle document, exactly as a host would have saved it.
    ASSERT_TRUE (host.restoreState (turtle));

    const auto input = makeNoise (2, blockSize * 20);
    const auto output = renderInHost (host, input, blockSize);
    const auto expected =
        renderInProcess (Ovlo::Edition::pro, 48000.0, blockSize, input, {},
                         [&blob] (Ovlo::OvloAudioProcessor& processor)
                         { processor.setStateInformation (blob.getData(), (int) blob.getSize()); });
    EXPECT_EQ (compare (output, expected, 1.0e-6f), "");

    const auto untouched = renderInProcess (Ovlo::Edition::pro, 48000.0, blockSize, input, {});
    // Guards against a restore that silently fails, since that would leave the default sound that
    // `untouched` renders.
    EXPECT_NE (compare (output, untouched, 1.0e-3f), "") << "the state changed the sound";
}

TEST (Lv2Plugin, ListsTheFactoryPresetsByNameAndLoadsThem)
{
    constexpr int blockSize = 256;
    const auto input = makeNoise (2, blockSize * 20);

    for (const auto& product : products)
    {
        SCOPED_TRACE (product.name);
        Ovlo::test::Lv2Host host (product.bundle, product.uri, 48000.0, blockSize);
        ASSERT_TRUE (host.isLoaded());
        // Each entry is a preset URI with its label, as the host lists them.
        const auto presets = host.getPresets();

        Ovlo::OvloAudioProcessorWrapper processor (product.edition);
        auto& library = processor.getPresetManager();
        // Host list and the processor's own preset library must have the same size.
        ASSERT_EQ ((int) presets.size(), library.getNumPresets());

        juce::StringArray labels;
        std::string amRadio;

        // Every listed preset must have a label; the URI is printed to identify one that does not.
        for (const auto& [presetUri, label] : presets)
        {
            EXPECT_FALSE (label.empty()) << presetUri;
            labels.add (label);

            if (label == "AM Radio")
                amRadio = presetUri;
        }

        // Together with the size check this makes the two name sets match, unless the library
        // contains duplicate names.
        for (int i = 0; i < library.getNumPresets(); ++i)
            EXPECT_TRUE (labels.contains (library.getPreset (i)->name))
                << library.getPreset (i)->name;

        // The test needs this named preset, so its absence stops the run here.
        ASSERT_FALSE (amRadio.empty());
        // A value the preset does not use, so the check below only passes if loading the preset
        // writes this port.
        host.setControlPort ("outputGain", -12.0f);
        ASSERT_TRUE (host.loadPreset (amRadio));
        // The preset's outputGain is 0 dB, so reading 0 shows the port was rewritten from -12.
        EXPECT_FLOAT_EQ (host.getControlPort ("outputGain"), 0.0f) << "a preset sets every port";

        const auto output = renderInHost (host, input, blockSize);
        const auto expected =
            renderInProcess (product.edition, 48000.0, blockSize, input, {},
                             [] (Ovlo::OvloAudioProcessor& p) { p.loadPresetByName ("AM Radio"); });
        EXPECT_EQ (compare (output, expected, 1.0e-6f), "");
    }
}

// Hosts apply a preset in two ways: jalv.gtk3 (like the test above) loads every preset's files
// when it lists them, jalv's console applies one straight from the world it loaded at start.
// Both must play the preset, set the ports to the preset's values, and name it.
TEST (Lv2Plugin, PresetsPlayWhetherOrNotTheHostLoadedTheirFilesFirst)
{
    constexpr int blockSize = 256;
    const auto input = makeNoise (2, blockSize * 20);
    // Each preset's name for the processor and the slug used in its URI, which is `<plugin
    // URI>:preset-<slug>`.
    const std::pair<const char*, const char*> presets[] { { "808 Character", "808-character" },
                                                          { "Lo-Fi", "lo-fi" } };

    for (const auto& product : products)
        for (const auto listedFirst : { false, true })
            for (const auto& [name, slug] : presets)
            {
                SCOPED_TRACE (std::string (product.name) + ", " + name
                              + (listedFirst ? ", listed first" : ", applied directly"));
                Ovlo::test::Lv2Host host (product.bundle, product.uri, 48000.0, blockSize);
                ASSERT_TRUE (host.isLoaded());

                // Listing the presets first makes the host load their files before one is applied;
                // otherwise the preset is applied straight from the world loaded at start.
                if (listedFirst)
                {
                    ASSERT_FALSE (host.getPresets().empty());
                }

                host.setControlPort ("outputGain", -12.0f);
                // The preset URI is built from the slug, not taken from a listing, so the direct
                // case works without getPresets.
                ASSERT_TRUE (host.loadPreset (std::string (product.uri) + ":preset-" + slug));
                EXPECT_FLOAT_EQ (host.getControlPort ("outputGain"), 0.0f);

                const auto output = renderInHost (host, input, blockSize);
                // `[name = name]` copies the name into the lambda, because structured bindings
                // cannot be captured directly before C++20.
                const auto expected = renderInProcess (
                    product.edition, 48000.0, blockSize, input, {},
                    [name = name] (Ovlo::OvloAudioProcessor& p) { p.loadPresetByName (name); });
                EXPECT_EQ (compare (output, expected, 1.0e-6f), "");
            }
}

//==============================================================================
namespace
{
// stdout and stderr come back in one string for failure messages; `exitCode` is set in every path.
juce::String runProgram (const juce::StringArray& arguments, int& exitCode)
{
    juce::ChildProcess process;

    if (! process.start (arguments,
                         juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // -1 tells a program that could not start apart from one that ran and failed.
        exitCode = -1;
        return "could not start " + arguments[0];
    }

    // Output is read before waiting, so the returned text is everything the program wrote.
    const auto output = process.readAllProcessOutput();
    // Waits up to 120 seconds; the exit code is read whatever the wait returned.
    process.waitForProcessToFinish (120000);
    exitCode = (int) process.getExitCode();
    return output;
}

void writeWav (const juce::File& file, const Channels& channels, double sampleRate)
{
    // Writes 32 bits per sample with the channel count taken from `channels`.
    juce::WavAudioFormat format;
    // FileOutputStream appends to an existing file, so the old file is removed first to get a
    // fresh WAV.
    file.deleteFile();
    // The writer owns the stream it is given and closes the file when `writer` goes out of scope,
    // at the end of this function.
    std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
        new juce::FileOutputStream (file), sampleRate, (unsigned int) channels.size(), 32, {}, 0));
    // ASSERT in a void helper returns from it on failure; the test continues and fails later when
    // the file cannot be read.
    ASSERT_NE (writer, nullptr);
    std::vector<const float*> pointers;
    for (const auto& channel : channels)
        pointers.push_back (channel.data());
    // Sample count comes from channel 0; all channels are expected to be that long.
    writer->writeFromFloatArrays (pointers.data(), (int) pointers.size(), (int) channels[0].size());
}

// Copies each channel of the shared reader's buffer into the same vector-of-vectors form the other
// renders use.
Channels readAudio (const juce::File& file)
{
    const auto buffer = Ovlo::test::readAudio (file);
    Channels channels;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        channels.emplace_back (buffer.getReadPointer (ch),
                               buffer.getReadPointer (ch) + buffer.getNumSamples());
    return channels;
}
} // namespace

// lv2apply maps a file's channels onto every audio input, side-chain included, so it gets the
// stereo signal plus two silent side-chain channels; ovlo-render gets the stereo file. Both run
// one sample at a time (lv2apply always does), with the same parameters.
TEST (Lv2Plugin, Lv2applyRendersLikeOvloRender)
{
    constexpr double sampleRate = 48000.0;
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    // 12000 samples is 0.25 s at 48 kHz.
    auto signal = makeNoise (2, 12000);
    const auto stereo = folder.getFile().getChildFile ("in.wav");
    const auto withSidechain = folder.getFile().getChildFile ("in-sidechain.wav");
    writeWav (stereo, signal, sampleRate);
    // Channels 3 and 4 are silent side-chain inputs of the same length as the signal.
    writeWav (withSidechain,
              { signal[0], signal[1], std::vector<float> (signal[0].size()),
                std::vector<float> (signal[0].size()) },
              sampleRate);

    // The product is held by reference into the static `products` array, which outlives the test.
    struct Case
    {
        const Product& product;
        Settings settings;
    };

    // Three cases: two for Pro, one covering oversampling and one the drive and lowpass, and one
    // for Free with a scale choice.
    const Case cases[] {
        { products[0],
          { { "outputGain", -6.0f }, { "morph", 80.0f }, { "oversamplingFactor", 2.0f } } },
        { products[0],
          { { "driveScale", 2.0f }, { "lowpassEnabled", 1.0f }, { "lowpassFreq", 3000.0f } } },
        { products[1], { { "outputGain", -6.0f }, { "morph", 80.0f }, { "scaleType", 2.0f } } },
    };

    // Both bundles' parent folders, joined with `:` as LV2_PATH expects, so lv2apply finds either
    // plug-in by URI.
    const juce::String lv2Path =
        juce::File (products[0].bundle).getParentDirectory().getFullPathName() + ":"
        + juce::File (products[1].bundle).getParentDirectory().getFullPathName();
    // Set for the child processes started below and cleared at the end of the test.
    setenv ("LV2_PATH", lv2Path.toRawUTF8(), 1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.product.name);
        const auto applied = folder.getFile().getChildFile ("lv2apply.wav");
        const auto rendered = folder.getFile().getChildFile ("ovlo-render.wav");
        juce::StringArray lv2apply { "lv2apply", "-i", withSidechain.getFullPathName(), "-o",
                                     applied.getFullPathName() };
        juce::StringArray render { OVLO_RENDER_BINARY,
                                   stereo.getFullPathName(),
                                   rendered.getFullPathName(),
                                   "--block-size",
                                   "1",
                                   "--quiet",
                                   "--edition",
                                   c.product.edition == Ovlo::Edition::pro ? "pro" : "free" };

        // Each setting is passed to both programs in port units, under the same symbol.
        for (const auto& [symbol, value] : c.settings)
        {
            // lv2apply takes `-c <symbol> <value>` for each control.
            lv2apply.addArray ({ "-c", juce::String (symbol), juce::String (value) });
            // The renderer takes `--param <symbol>=<value>` for each setting.
            render.addArray ({ "--param", juce::String (symbol) + "=" + juce::String (value) });
        }

        // The plug-in URI comes last, after all the options.
        lv2apply.add (c.product.uri);
        int exitCode = 0;
        // Output is printed on failure so the tool's own error message is visible.
        auto output = runProgram (lv2apply, exitCode);
        ASSERT_EQ (exitCode, 0) << output;
        output = runProgram (render, exitCode);
        ASSERT_EQ (exitCode, 0) << output;

        // lv2apply is given four input channels but must write only the two outputs, as checked
        // below.
        const auto fromLv2apply = readAudio (applied);
        const auto fromRender = readAudio (rendered);
        ASSERT_EQ (fromLv2apply.size(), 2u);
        ASSERT_EQ (fromRender.size(), 2u);

        // lv2apply leaves the latency in; ovlo-render takes it out.
        Ovlo::OvloAudioProcessorWrapper processor (c.product.edition);
        // Settings go in before prepareToPlay, and the latency is read only after both, so it
        // reflects this case's settings.
        applySettings (processor, c.settings);
        processor.prepareToPlay (sampleRate, 1);
        // Printed for the log only; the comparison below uses it as the shift.
        const auto latency = processor.getLatencySamples();
        std::cout << c.product.name << ": latency " << latency << " samples\n";

        // ovlo-render writes 24-bit files.
        EXPECT_EQ (compare (fromLv2apply, fromRender, 2.0e-6f, latency), "");
        // Sample 6000, halfway through, must be non-zero, so two silent outputs cannot pass as
        // equal.
        EXPECT_GT (std::abs (fromLv2apply[0][6000]), 0.0f);
    }

    // Cleared so later tests and tools see the normal search path.
    unsetenv ("LV2_PATH");
    folder.getFile().deleteRecursively();
}

TEST (Lv2Plugin, BothBundlesPassLv2Validate)
{
    for (const auto& product : products)
    {
        SCOPED_TRACE (product.name);
        // The tool is run on the bundle's Turtle files.
        juce::StringArray arguments { "lv2_validate" };

        // Only .ttl files directly in the bundle folder are collected, not those in subfolders.
        for (const auto& file :
             juce::File (product.bundle).findChildFiles (juce::File::findFiles, false, "*.ttl"))
            arguments.add (file.getFullPathName());

        // The program name plus at least three files: manifest, plug-in and UI.
        ASSERT_GE (arguments.size(), 4) << "manifest (with the presets), plug-in and UI";
        int exitCode = 0;
        const auto output = runProgram (arguments, exitCode);
        EXPECT_EQ (exitCode, 0) << output;
        // A zero exit code alone is not accepted: the output must also report zero errors and
        // contain no warning.
        EXPECT_TRUE (output.contains ("Found 0 errors")) << output;
        EXPECT_FALSE (output.contains ("warning:")) << output;
    }
}
