/*
 * Feeds fuzz inputs into one part of the plugin each: state restore, modulation state, preset
 * documents, user preset files, page messages, audio decoding, parameter text, loopback addresses
 * and view settings. After each input, require checks what must still hold, prints the promise and
 * aborts on failure. The processor, engine, EQ, page and preset manager are function-local
 * statics, built on the first input and reused for later ones, so entries that change them restore
 * or overwrite their state each time. deliverPendingMessages keeps JUCE initialised and drains the
 * message queue around each input. allTargets pairs every entry with its target name for runners.
 */
#include "FuzzEntries.h"

#include "AudioFileDecoder.h"
#include "LoopbackAddress.h"
#include "editor/web/PageMessageHandler.h"
#include "editor/web/WebParameterAttachments.h"
#include "editor/web/WebRelays.h"
#include "modulation/ModulationEngine.h"
#include "modulation/ModulationState.h"
#include "plugin/ProcessorWrapper.h"
#include "presets/Preset.h"
#include "presets/PresetManager.h"
#include "processor/MorphInterpolation.h"
#include "processor/ParameterText.h"
#include "processor/StateBlob.h"
#include "processor/ViewSettings.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace juce
{
// One step of JUCE's message loop (runDispatchLoopUntil is not compiled in).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace Ovlo::fuzz
{
namespace
{
// Every processor, engine and EQ prepared here uses this rate, and control ticks and filter
// designs are computed against it.
constexpr double sampleRate = 48000.0;
// Block length of every rendered buffer and of each prepare call.
constexpr int blockSize = 256;

// Aborting makes a broken promise look like a crash to the fuzzer, and the printed text names
// which promise failed.
void require (bool condition, const char* promise)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz: broken promise: %s\n", promise);
        std::abort();
    }
}

/** JUCE alive for the whole process; messages posted while handling an input are delivered
    after it, so nothing piles up between inputs. */
void deliverPendingMessages()
{
    // Never shut down: the targets' own statics outlive every input and end with the process.
    static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (initialiser);
    // With true, dispatch returns false once the queue is empty, which ends the loop; the cap of
    // 1000 stops handlers that keep posting messages from looping forever.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// The length is capped at 64 MiB so the cast to int cannot overflow; the bytes are read as UTF-8.
juce::String textOf (const uint8_t* data, size_t size)
{
    return juce::String::fromUTF8 (reinterpret_cast<const char*> (data),
                                   (int) juce::jmin (size, (size_t) (64 * 1024 * 1024)));
}

// A deterministic sine of amplitude 0.5 stepping 0.05 radians per sample, with channel 1 shifted
// by 7 samples; for example, channel 1 sample 0 is 0.5·sin(0.35) ≈ 0.171.
void fillTestSignal (juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (i + 7 * ch)));
}

// Returns false at the first NaN or infinity in any channel.
bool isFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// A pro-edition processor prepared at the fixed rate and block size, together with the state it
// saves right after preparing.
struct PreparedProcessor
{
    PreparedProcessor()
    {
        // Drains messages before the processor is built; the first call also creates the JUCE
        // initialiser.
        deliverPendingMessages();
        processor = std::make_unique<OvloAudioProcessorWrapper> (Edition::pro);
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        // freshState is the baseline that stateBlob restores after each input.
        processor->getStateInformation (freshState);
    }

    // A new buffer with the same test signal and an empty MIDI buffer each time, so only the
    // restored state varies between calls.
    void renderBlockAndCheck()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        fillTestSignal (buffer);
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        require (isFinite (buffer), "the processor's output is finite");
    }

    std::unique_ptr<OvloAudioProcessorWrapper> processor;
    juce::MemoryBlock freshState;
};

/** The batch the EQ designs gliding bands with gives every band exactly its own design. */
void requireBatchDesignsMatch (const BandValues* bands, int numBands)
{
    // Loads every band into one batch so the batch routine designs them all in a single call.
    FilterDesignBatch batch;
    batch.count = numBands;

    for (size_t i = 0; i < (size_t) numBands; ++i)
    {
        batch.type[i] = bands[i].filterType;
        batch.freq[i] = bands[i].freq;
        batch.q[i] = bands[i].q;
        batch.gainDb[i] = bands[i].gain;
    }

    designFilters (batch, sampleRate);

    for (size_t i = 0; i < (size_t) numBands; ++i)
    {
        // Each band is designed again on its own, and the two results are compared byte for byte,
        // so even a one-bit rounding difference aborts.
        const auto single = designFilter (bands[i].filterType, bands[i].freq, bands[i].q,
                                          bands[i].gain, sampleRate);
        const BiquadCoefficients batched { batch.b0[i], batch.b1[i], batch.b2[i], batch.a1[i],
                                           batch.a2[i] };
        require (std::memcmp (&single, &batched, sizeof (single)) == 0,
                 "a batch design is bit for bit the band's own design");
    }
}
} // namespace

// The processor is built and prepared once, on the first input, and reset to its fresh state at
// the end of each.
void stateBlob (const uint8_t* data, size_t size)
{
    static PreparedProcessor prepared;
    auto& processor = *prepared.processor;

    // The size is clamped because setStateInformation takes an int.
    processor.setStateInformation (data, (int) juce::jmin (size, (size_t) INT_MAX));
    // Lets updates posted by the restore arrive before the checks read parameters.
    deliverPendingMessages();

    // Every parameter must be normalised in 0..1. A bad value is printed with its parameter name
    // before require aborts, so the report shows which parameter failed.
    const auto checkRestored = [&processor] // `prepared` is static: no capture
    {
        for (auto* parameter : processor.getParameters())
        {
            const auto value = parameter->getValue();
            if (! (std::isfinite (value) && value >= 0.0f && value <= 1.0f))
                std::fprintf (stderr, "fuzz: parameter \"%s\" restored as %g\n",
                              parameter->getName (64).toRawUTF8(), (double) value);
            require (std::isfinite (value) && value >= 0.0f && value <= 1.0f,
                     "every restored parameter is finite and inside its range");
        }
        // Editor width must be within 500..maxEditorDimension and height within
        // 300..maxEditorDimension.
        require (processor.getEditorWidth() >= 500
                     && processor.getEditorWidth() <= StateBlob::maxEditorDimension
                     && processor.getEditorHeight() >= 300
                     && processor.getEditorHeight() <= StateBlob::maxEditorDimension,
                 "restored editor sizes stay in their range");

        prepared.renderBlockAndCheck();
    };
    checkRestored();

    // The other setting of a restored A/B comparison plays as safely.
    auto& compare = processor.getCompareSlots();
    // Switches to whichever slot is not active, so the inactive setting from the restored state is
    // also checked and played.
    compare.switchTo (compare.getActive() == CompareSlots::Slot::a ? CompareSlots::Slot::b
                                                                   : CompareSlots::Slot::a);
    deliverPendingMessages();
    checkRestored();

    // Back to a fresh instance's state, so every input starts from the same place.
    processor.setStateInformation (prepared.freshState.getData(),
                                   (int) prepared.freshState.getSize());
    deliverPendingMessages();
}

void modulationState (const uint8_t* data, size_t size)
{
    deliverPendingMessages();
    // Prepared once through the static initialiser below; fromVar then replaces its modulators on
    // each input.
    static ModulationEngine engine;
    static const bool prepared = []
    {
        engine.prepare (sampleRate, blockSize);
        return true;
    }();
    juce::ignoreUnused (prepared);

    engine.fromVar (ModulationState::parse (textOf (data, size)));
    engine.setTransport (120.0, 0.0, true);

    juce::AudioBuffer<float> buffer (2, blockSize);
    fillTestSignal (buffer);
    // Eight control ticks of 1/30 s each, about 0.27 s in all. The test buffer is passed as both
    // inputs of the envelope followers, and the offsets are checked after every tick.
    for (int tick = 0; tick < 8; ++tick)
    {
        engine.processEnvelopeFollowers (buffer.getArrayOfReadPointers(), 2,
                                         buffer.getArrayOfReadPointers(), 2, blockSize);
        engine.tick (1.0f / 30.0f);
        const auto offsets = engine.getOffsets();
        require (std::isfinite (offsets.morph) && std::isfinite (offsets.gain)
                     && std::isfinite (offsets.q) && std::isfinite (offsets.drive),
                 "modulation offsets are finite");
    }

    // What the engine writes must read back.
    const auto saved = juce::JSON::toString (engine.toVar());
    require (ModulationState::parse (saved).isObject(), "a saved modulation state parses again");
}

void userPresetFile (const uint8_t* data, size_t size)
{
    deliverPendingMessages();
    // Runs once: HOME is set to a new temporary folder before the user presets directory is first
    // looked up.
    static const auto home = []
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("ovlo-fuzz-home", "");
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        return folder;
    }();
    juce::ignoreUnused (home);

    const auto folder = PresetManager::getUserPresetsDirectory().getChildFile ("Fuzz");
    // Emptying the folder for each input leaves this file as its only entry, which the list count
    // check below relies on.
    folder.deleteRecursively();
    folder.createDirectory();
    // Written through a stream: the framework's replaceWithData deletes the file for no bytes.
    const auto file = folder.getChildFile ("Fuzzed.json");
    {
        juce::FileOutputStream out (file);
        // Empty input still creates an empty file, so zero-byte inputs are tested too.
        require (out.openedOk() && out.write (data, size), "the input is written");
    }

    juce::String error;
    // A file that does not read puts its reason in error and is not checked further.
    if (const auto read = PresetManager::readUserPreset (file, error))
    {
        require (read->preset.isUsable()
                     && read->preset.states.size() <= PresetManager::maxUserPresetStates,
                 "a user preset that reads is playable");
        for (const auto& state : read->preset.states)
            for (const auto& point : state)
                require (std::isfinite (point.freq) && point.freq >= 20.0f && point.freq <= 20000.0f
                             && std::isfinite (point.q) && std::isfinite (point.gain)
                             && std::isfinite (point.drive),
                         "user preset points are finite and in range");
    }

    juce::StringArray unreadable;
    const auto listed = PresetManager::listUserPresets (unreadable);
    // A single file must appear exactly once, either as a listed preset or as an unreadable name.
    require (listed.size() + (size_t) unreadable.size() == 1, "the file is listed or skipped");

    // Kept across inputs; each input first replaces its working preset with a new one named
    // "Fuzzed".
    static PresetManager presets;
    presets.createWorkingPreset ("Fuzzed", 2);
    // Whether the file already held a preset named "Fuzzed" is decided from the listing taken
    // before the save.
    const auto heldThisName = listed.size() == 1 && listed.front().name == "Fuzzed";
    require (presets.saveWorkingPresetToFile ("Fuzz").wasOk(), "the save works");
    if (! heldThisName)
    {
        juce::MemoryBlock after;
        // The file must still hold exactly the input bytes; memcmp is skipped when the input is
        // empty.
        require (file.loadFileAsData (after) && after.getSize() == size
                     && (size == 0 || std::memcmp (after.getData(), data, size) == 0),
                 "a save never replaces a file that holds no preset of its name");
    }
}

void presetDocument (const uint8_t* data, size_t size)
{
    deliverPendingMessages();
    const auto preset = parsePresetDocument (textOf (data, size));
    // Unparsable or unusable documents are not errors; they end the input early.
    if (! preset || ! preset->isUsable())
        return;

    static const PresetManager writer;
    // Writes the parsed preset back to JSON and reads it again; each point's type and enabled
    // switch must match.
    const auto reread = parsePresetDocument (writer.presetToJson (*preset));
    require (reread.has_value(), "a written preset reads back");
    for (int point = 0; point < preset->numPoints; ++point)
        require (reread->typeOfPoint (point) == preset->typeOfPoint (point)
                     && reread->isPointEnabled (point) == preset->isPointEnabled (point),
                 "point types and switches read back as written");

    // Prepared once for two channels at the fixed rate and block size.
    static MultiBandEQ eq;
    static const bool prepared = []
    {
        eq.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        return true;
    }();
    juce::ignoreUnused (prepared);

    std::array<BandValues, MultiBandEQ::maxBands> bands;
    // Clamped to maxBands so the bands array is never indexed past its end.
    const auto numBands = juce::jmin (preset->numPoints, MultiBandEQ::maxBands);
    juce::AudioBuffer<float> buffer (2, blockSize);

    // Morph values at both ends and the middle of the 0..127 range; morphPosition places each
    // among the preset's states.
    for (const auto morph : { 0.0f, 63.5f, 127.0f })
    {
        const auto position = morphPosition (morph, preset->states.size());
        for (int point = 0; point < numBands; ++point)
        {
            bands[(size_t) point] =
                interpolatePoint (*preset, point, position, 3, 1, MorphScalers { 3.0f, 8.0f });
            const auto& band = bands[(size_t) point];
            const auto coefficients =
                designFilter (band.filterType, band.freq, band.q, band.gain, sampleRate);
            // Only b0 and a1 are checked for finiteness here; the batch comparison below then
            // checks every coefficient against the batched designs.
            require (std::isfinite (coefficients.b0) && std::isfinite (coefficients.a1),
                     "filter designs of preset points are finite");
        }

        requireBatchDesignsMatch (bands.data(), numBands);
        // Gives the EQ this morph position's bands and renders one block of the test signal
        // through them.
        eq.updateBands (bands.data(), numBands, numBands, 3.0f, true);
        fillTestSignal (buffer);
        eq.process (buffer.getArrayOfWritePointers(), 2, blockSize);
    }
    // Clears filter memory so audio from this input cannot affect the next one.
    eq.reset();
}

void pageMessage (const uint8_t* data, size_t size)
{
    // Built once: a processor with morph and bypass attached to web relays through its undo
    // manager. Browser options register those relays, a control parameter index receiver, two
    // native functions and one event listener.
    struct Page
    {
        Page()
        {
            deliverPendingMessages();
            processor = std::make_unique<OvloAudioProcessorWrapper> (Edition::pro);
            auto& tree = processor->getParameterTree();
            morphAttachment = std::make_unique<web::WebSliderParameterAttachment> (
                *tree.getParameter ("morph"), morphRelay, &processor->getUndoManager());
            bypassAttachment = std::make_unique<web::WebToggleButtonParameterAttachment> (
                *tree.getParameter ("bypass"), bypassRelay, &processor->getUndoManager());

            options =
                web::WebBrowserOptions()
                    .withNativeIntegrationEnabled()
                    .withOptionsFrom (morphRelay)
                    .withOptionsFrom (bypassRelay)
                    .withOptionsFrom (controlParameterIndexReceiver)
                    .withNativeFunction ("echo", [] (const juce::Array<juce::var>& args,
                                                     auto complete) { complete (args); })
                    .withNativeFunction ("first",
                                         [] (const juce::Array<juce::var>& args, auto complete)
                                         { complete (args.isEmpty() ? juce::var() : args[0]); })
                    .withEventListener ("pageEvent", [] (juce::var payload)
                                        { juce::ignoreUnused (juce::JSON::toString (payload)); });
        }

        std::unique_ptr<OvloAudioProcessorWrapper> processor;
        web::WebSliderRelay morphRelay { "morphSlider" };
        web::WebToggleButtonRelay bypassRelay { "bypassToggle" };
        web::WebControlParameterIndexReceiver controlParameterIndexReceiver;
        std::unique_ptr<web::WebSliderParameterAttachment> morphAttachment;
        std::unique_ptr<web::WebToggleButtonParameterAttachment> bypassAttachment;
        web::WebBrowserOptions options;
    };
    static Page page;

    // A handler is built from the shared options for each input; answersTo returns the replies to
    // send to the page.
    const web::PageMessageHandler handler (page.options);
    const auto answers =
        handler.answersTo (std::string_view (reinterpret_cast<const char*> (data), size));
    // Messages posted by parameter changes are delivered before the parameters are checked.
    deliverPendingMessages();

    for (const auto& answer : answers)
        require (juce::CharPointer_UTF8::isValidString (answer.data(), (int) answer.size()),
                 "every answer to the page is valid UTF-8");

    for (auto* parameter : page.processor->getParameters())
        require (std::isfinite (parameter->getValue()), "parameters set by the page are finite");
}

void audioFile (const uint8_t* data, size_t size)
{
    deliverPendingMessages();
    // ovlo-render's own decoding, capped at what a fuzz input could describe, so a lying header
    // costs no time.
    juce::ignoreUnused (render::decodeAudioFile (data, size, (juce::int64) 1 << 16));
}

void parameterText (const uint8_t* data, size_t size)
{
    if (size == 0)
        return;

    // Built once and never deleted, with messages drained first.
    static const auto* processor = []
    {
        deliverPendingMessages();
        return new OvloAudioProcessorWrapper (Edition::pro);
    }();
    const auto& parameters = processor->getParameters();
    // The first byte picks a parameter by index modulo the count; with 40 parameters, a first byte
    // of 85 picks index 5.
    const auto* parameter =
        dynamic_cast<const juce::RangedAudioParameter*> (parameters[data[0] % parameters.size()]);
    require (parameter != nullptr, "every parameter has a range");

    // Both tools refuse text that is not UTF-8 before it gets here.
    const auto* text = reinterpret_cast<const char*> (data + 1);
    // Text runs from the second byte to the first NUL and is at most 4096 bytes long; a one-byte
    // input gives length 0.
    const auto length =
        (int) (std::find (data + 1, data + juce::jmin (size, (size_t) 4097), (uint8_t) 0)
               - (data + 1));
    // Invalid UTF-8 is skipped, as both tools refuse it before it reaches this point.
    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return;

    juce::String whyNot;
    const auto value =
        readParameterValue (*parameter, juce::String::fromUTF8 (text, length), whyNot);

    if (! value)
    {
        // A refused value must come with a non-empty reason.
        require (whyNot.isNotEmpty(), "a refused value says why");
        return;
    }

    require (std::isfinite (*value) && *value >= 0.0f && *value <= 1.0f,
             "a value read is a normalised value");
    if (dynamic_cast<const juce::AudioParameterBool*> (parameter) != nullptr)
        require (*value == 0.0f || *value == 1.0f, "a switch is on or off");
    // Rounding the value to a choice index and converting it back must give exactly the same
    // normalised value.
    if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter))
        require (choice->convertTo0to1 ((float) juce::roundToInt (choice->convertFrom0to1 (*value)))
                     == *value,
                 "a choice reads as one of its own values");
}

void loopbackAddress (const uint8_t* data, size_t size)
{
    // The address ends at the first NUL or at the end of the input.
    const std::string address (reinterpret_cast<const char*> (data),
                               (size_t) (std::find (data, data + size, (uint8_t) 0) - data));
    LoopbackOrigin origin {};

    // A result of 0 means the text was not read as a loopback address, so there is nothing more to
    // check.
    if (readLoopbackAddress (address.c_str(), &origin) == 0)
        return;

    const auto host = std::string (origin.host);
    require (host == "127.0.0.1" || host == "localhost" || host == "[::1]",
             "the host is a loopback name");
    require (origin.port >= 1 && origin.port <= 65535, "the port is a port");

    const auto prefix = "http://" + host + ":" + std::to_string (origin.port) + "/";
    require (address.compare (0, prefix.size(), prefix) == 0,
             "the address starts with exactly the origin read from it");
    require (address.find_first_of (" \\\"<>") == std::string::npos,
             "no spaces, backslashes, quotes or angle brackets");
}

void viewSettings (const uint8_t* data, size_t size)
{
    // Input is capped at 1 MiB before parsing.
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data),
                                              (int) juce::jmin (size, (size_t) 1 << 20));
    const auto settings = ViewSettings::parse (text);

    const auto& ranges = ViewSettings::gainRanges;
    const auto& zooms = ViewSettings::zoomSteps;
    require (std::find (ranges.begin(), ranges.end(), settings.gainRange) != ranges.end(),
             "the gain range is one of its choices");
    require (std::find (zooms.begin(), zooms.end(), settings.zoom) != zooms.end(),
             "the zoom is one of its steps");
    require (
        juce::isPositiveAndBelow (settings.spectrum, (int) ViewSettings::spectrumChoices.size())
            && juce::isPositiveAndBelow (settings.speed, (int) ViewSettings::speedChoices.size()),
        "the spectrum and speed are among their choices");
    // Writing the parsed settings to JSON and parsing them again must give equal settings.
    require (ViewSettings::parse (settings.toJson()) == settings, "what is written reads back");
}

const std::vector<Target>& allTargets()
{
    // Built on first use; each name is the folder name of that target's corpus and regressions.
    static const std::vector<Target> targets {
        { "state-blob", &stateBlob },           { "modulation-state", &modulationState },
        { "preset-document", &presetDocument }, { "page-message", &pageMessage },
        { "audio-file", &audioFile },           { "user-preset-file", &userPresetFile },
        { "parameter-text", &parameterText },   { "loopback-address", &loopbackAddress },
        { "view-settings", &viewSettings },
    };
    return targets;
}

} // namespace Ovlo::fuzz
