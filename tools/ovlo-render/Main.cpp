// ovlo-render: runs an audio file through the oVlo processor, offline.

#include "AudioFileDecoder.h"
#include "OutputFiles.h"
#include "RenderOptions.h"
#include "files/RegularFile.h"
#include "modulation/ModulationState.h"
#include "plugin/ProcessorWrapper.h"
#include "processor/ParameterText.h"
#include "processor/StateBlob.h"

#include <csignal>
#include <iostream>
#include <limits>
#include <optional>

namespace
{
using Ovlo::render::AudioFileDecoder;
using Ovlo::render::Failure;
using Ovlo::render::Options;
using Ovlo::render::parseArguments;
using Ovlo::render::usage;

/** Converts VALUE to the parameter's normalised value, or explains why it can't. */
float normalisedValueFor (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    juce::String whyNot;
    // An empty result comes with `whyNot` filled in, and that reason becomes the message of the
    // failure.
    if (const auto value = Ovlo::readParameterValue (parameter, text, whyNot))
        return *value;
    throw Failure { whyNot };
}

// Prints one line per parameter: its ID, its name, then its choices, on/off, or its numeric range
// and unit, and finally its default as the parameter writes it as text.
void listParameters (Ovlo::OvloAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        std::cout << ranged->getParameterID() << "  \"" << ranged->getName (100) << "\"  ";
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
            std::cout << "choices: " << choice->choices.joinIntoString (", ");
        else if (dynamic_cast<juce::AudioParameterBool*> (ranged) != nullptr)
            std::cout << "on/off";
        else
            std::cout << ranged->getNormalisableRange().start << " to "
                      << ranged->getNormalisableRange().end << " " << ranged->getLabel();
        std::cout << "  default " << ranged->getText (ranged->getDefaultValue(), 100) << "\n";
    }
}

void listPresets (const Ovlo::PresetManager& library)
{
    for (int i = 0; i < library.getNumPresets(); ++i)
    {
        // Each line shows the category path, the name, and how many points and states the preset
        // has.
        const auto& preset = *library.getPreset (i);
        std::cout << preset.categoryPath.joinIntoString (" / ") << " / " << preset.name << "  ("
                  << preset.numPoints << " points x " << preset.states.size() << " states)\n";
    }
}

/** A transport that plays from the start of the file at a fixed tempo. */
class OfflinePlayHead : public juce::AudioPlayHead
{
public:
    OfflinePlayHead (double tempo, double rate)
        : bpm (tempo)
        , sampleRate (rate)
    {
    }

    void setSamplePosition (juce::int64 samples) noexcept { position = samples; }

    // Reports the position set by the render loop, with seconds and quarter notes derived from it;
    // at 48000 Hz and 120 BPM, sample 96000 is 2 s and quarter note 4.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / sampleRate);
        info.setPpqPosition ((double) position / sampleRate * bpm / 60.0);
        // Always playing, so the processor sees a running transport from the first block on.
        info.setIsPlaying (true);
        return info;
    }

private:
    double bpm, sampleRate;
    juce::int64 position = 0;
};

// A saved state is the framework's 8-byte header, the XML and its terminating zero.
constexpr size_t maxStateFileBytes = (size_t) Ovlo::StateBlob::maxXmlBytes + 9;
// The cap for a modulation file, 16 MiB.
constexpr size_t maxModulationFileBytes = 16 * 1024 * 1024;

/** Reads a file given on the command line: a regular file only (a FIFO or a device is refused at
    once, never waited on or read without end), bounded while it is read. */
juce::MemoryBlock readSmallFile (const juce::File& file, const juce::String& what, size_t maxBytes)
{
    // Checked before reading so that a missing file gets its own message.
    if (! file.exists())
        throw Failure { what + " file not found: " + file.getFullPathName() };

    juce::String whyNot;
    auto data = Ovlo::files::readRegularFile (file, maxBytes, &whyNot);
    // readRegularFile's "larger than" reason is replaced by the limit in whole MiB, so for a
    // modulation file the message ends "larger than 16 MiB".
    if (! data)
        throw Failure { "cannot read " + what + " file " + file.getFullPathName() + ": "
                        + (whyNot.startsWith ("larger than")
                               ? "larger than " + juce::String (maxBytes / (1024 * 1024)) + " MiB"
                               : whyNot) };
    return std::move (*data);
}

void restoreState (Ovlo::OvloAudioProcessor& processor, const juce::File& file)
{
    const auto data = readSmallFile (file, "state", maxStateFileBytes);
    // The processor's own reader: linear in the size, whatever references the text holds.
    const auto xml = Ovlo::StateBlob::readXml (data.getData(), (int) data.getSize());
    // Only XML with STATE at its root reaches setStateInformation; anything else fails with a
    // message naming the file.
    if (xml == nullptr || ! xml->hasTagName ("STATE"))
        throw Failure { file.getFullPathName() + " is not a saved oVlo state" };
    processor.setStateInformation (data.getData(), (int) data.getSize());
}

void restoreModulation (Ovlo::OvloAudioProcessor& processor, const juce::File& file)
{
    const auto data = readSmallFile (file, "modulation", maxModulationFileBytes);
    const auto state = Ovlo::ModulationState::parse (data.toString());
    // Only a JSON object passes; an array or any other value fails here before the modulation
    // engine sees it.
    if (! state.isObject() || state.isArray())
        throw Failure { file.getFullPathName()
                        + " is not a modulation state (a JSON object with \"lfos\", "
                          "\"envelopeFollowers\", \"stepSequencers\" and \"msegs\")" };
    processor.getModulationEngine().fromVar (state);
}

/** A preset file as the preset editor writes it, read as the plug-in reads a user preset. */
std::shared_ptr<const Ovlo::Preset> readPresetFile (const juce::File& file)
{
    // Bounded by the same size limit the plug-in uses for user presets.
    const auto data = readSmallFile (file, "preset", Ovlo::PresetManager::maxUserPresetFileBytes);
    auto preset = Ovlo::PresetManager::readUserPresetDocument (data.toString());
    // A document that the preset reader cannot turn into a preset fails the whole run.
    if (! preset.has_value())
        throw Failure { file.getFullPathName() + " is not a playable oVlo preset" };
    return std::make_shared<const Ovlo::Preset> (std::move (*preset));
}

void setMorph (Ovlo::OvloAudioProcessor& processor, float value)
{
    // Converts a plain morph value into the parameter's 0..1 range; it is used both for the start
    // of a sweep and on every block.
    auto* morph = processor.getParameterTree().getParameter (Ovlo::ID::morph.getParamID());
    morph->setValueNotifyingHost (morph->convertTo0to1 (value));
}

/** Writes the processor's state in place of `file`; a failed write keeps the old file. */
void saveState (Ovlo::OvloAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    Ovlo::render::replaceFileWith (file, data);
}

/** IN, checked: a regular file holding mono or stereo audio the decoder accepts. */
std::unique_ptr<AudioFileDecoder> openInput (const juce::File& file)
{
    if (! file.exists())
        throw Failure { "input file not found: " + file.getFullPathName() };

    juce::String error;
    auto input = Ovlo::files::RegularFileInputStream::open (file, &error);
    if (input == nullptr)
        throw Failure { "cannot read " + file.getFullPathName() + ": " + error };
    auto reader = AudioFileDecoder::open (std::move (input), error);
    if (reader == nullptr)
        throw Failure { "cannot read " + file.getFullPathName() + ": " + error };

    // Only one or two channels are accepted, because the processor's layout below is built from
    // this count.
    if (reader->getNumChannels() < 1 || reader->getNumChannels() > 2)
        throw Failure { "only mono and stereo files are supported; " + file.getFileName() + " has "
                        + juce::String (reader->getNumChannels()) + " channels" };
    return reader;
}

/** The state, modulation and parameters of the command line, the channel layout of IN, and the
    processor prepared to play at its rate with the preset asked for. */
void configure (Ovlo::OvloAudioProcessor& processor, const Options& options, int numChannels,
                double sampleRate, std::shared_ptr<const Ovlo::Preset> presetFromFile)
{
    // The state file is restored first, then the modulation file, then the parameters named on the
    // command line, so each later step replaces values set by an earlier one.
    if (options.state != juce::File())
        restoreState (processor, options.state);
    if (options.modulation != juce::File())
        restoreModulation (processor, options.modulation);

    for (const auto& [id, value] : options.parameters)
    {
        auto* parameter = processor.getParameterTree().getParameter (id);
        if (parameter == nullptr)
            throw Failure { "unknown parameter \"" + id + "\" (see --list-params)" };
        parameter->setValueNotifyingHost (normalisedValueFor (*parameter, value));
    }

    // The main input and output take IN's channel set, and the second input bus is disabled.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (channelSet);
    // A layout the processor cannot run is reported instead of rendering with a different one.
    if (! processor.setBusesLayout (layout))
        throw Failure { "the processor refused a " + channelSet.getDescription() + " layout" };

    // Set before preparing, so processing starts from the sweep's first value.
    if (options.morphSweep)
        setMorph (processor, options.morphSweep->first);

    // Prepared at IN's own rate and the chosen block size, so the file is processed without
    // resampling.
    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize); // selects the default preset
    // A preset named by --preset is loaded after prepareToPlay, which has already selected the
    // default preset; a preset file is loaded after that.
    if (options.preset.isNotEmpty())
        processor.loadPresetByName (options.preset);
    if (presetFromFile != nullptr)
        processor.loadPresetCopy (presetFromFile->name, presetFromFile);
}

/** Prints the render's progress in steps of 5 % while it lasts, for files over ten seconds. */
class Progress
{
public:
    Progress (bool wanted, juce::int64 total)
        : shown (wanted)
        , totalSamples (total)
    {
    }

    ~Progress()
    {
        if (shown)
            std::cerr << "\n";
    }

    // Prints only when the percentage enters a new 5 % step: going from 9 % to 10 % prints, going
    // from 10 % to 14 % does not.
    void update (juce::int64 done)
    {
        // The divisor is at least 1, so an empty total cannot cause a division by zero.
        const auto percent =
            (int) (100.0 * (double) done / (double) juce::jmax ((juce::int64) 1, totalSamples));
        if (shown && percent / 5 != lastPercent / 5)
        {
            std::cerr << "\rRendering: " << percent << "%" << std::flush;
            lastPercent = percent;
        }
    }

private:
    const bool shown;
    const juce::int64 totalSamples;
    int lastPercent = -1;
};

/** Renders all of IN into `output`, the processor's latency rendered past the end of the input
    and dropped from the start, so the output lines up with the input sample for sample.
    Returns the output's peak. */
float render (Ovlo::OvloAudioProcessor& processor, AudioFileDecoder& reader, const Options& options,
              int latency, Ovlo::render::AudioOutput& output)
{
    const auto numChannels = reader.getNumChannels();
    const auto length = reader.getLengthInSamples();
    // Input plus latency: 48000 input frames with 64 frames of latency make 48064 processed
    // frames, and the first 64 output frames are dropped.
    const auto total = length + latency;
    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    Progress progress (! options.quiet && (double) length > 10.0 * reader.getSampleRate(), total);
    // Null unless run installed an OfflinePlayHead, in which case no positions are sent.
    auto* playHead = dynamic_cast<OfflinePlayHead*> (processor.getPlayHead());
    auto peak = 0.0f;
    juce::String error;

    for (juce::int64 position = 0; position < total; position += options.blockSize)
    {
        const auto count = (int) juce::jmin ((juce::int64) options.blockSize, total - position);
        // Cleared on every block, so the frames past the end of the input, in the latency tail,
        // are silence.
        block.clear();
        // Reads only what remains of the input; once the input is used up, only the tail is
        // processed.
        if (position < length
            && ! reader.read (block, (int) juce::jmin ((juce::int64) count, length - position),
                              error))
            throw Failure { "cannot read " + options.input.getFullPathName() + ": " + error };

        if (options.morphSweep)
        {
            const auto [from, to] = *options.morphSweep;
            // The morph moves linearly from `from` at the first input frame to `to` at the last.
            // It is set once per block, from the block's first frame, and stays at `to` during the
            // tail.
            const auto fraction =
                length > 1 ? juce::jmin (1.0f, (float) position / (float) (length - 1)) : 1.0f;
            setMorph (processor, from + (to - from) * fraction);
        }

        if (playHead != nullptr)
            playHead->setSamplePosition (position);
        // A view over only the first `count` frames of the block, so the last, shorter block is
        // processed at its own length.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, count);
        processor.processBlock (view, midi);

        // The number of frames to drop from the start of this block is latency minus position,
        // clamped to 0..count; with latency 64 and blocks of 512, the first block drops 64 and the
        // later ones drop none.
        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count,
                                              (juce::int64) latency - position);
        if (count > skip)
        {
            // The peak is measured only over the frames that are written.
            peak = juce::jmax (peak, view.getMagnitude (skip, count - skip));
            output.write (view, skip, count - skip);
        }
        progress.update (position + count);
    }
    return peak;
}

void printSummary (Ovlo::OvloAudioProcessor& processor, const Options& options,
                   const AudioFileDecoder& reader, int latency, float peak, double elapsed)
{
    const auto numChannels = reader.getNumChannels();
    // The duration in seconds of IN, which is also used for the real-time ratio below.
    const auto seconds = (double) reader.getLengthInSamples() / reader.getSampleRate();
    std::cout << "Rendered " << options.input.getFullPathName() << "\n"
              << "      to " << options.output.getFullPathName() << "\n"
              << "  " << processor.getName() << ", " << juce::String (seconds, 2) << " s, "
              << reader.getSampleRate() << " Hz, " << numChannels
              << (numChannels == 1 ? " channel" : " channels") << ", block size "
              << options.blockSize << ", oversampling "
              << processor.getTypedParameters().oversamplingFactor->getCurrentChoiceName() << "\n"
              << "  preset \"" << processor.getCurrentPresetName() << "\"\n";
    if (options.morphSweep)
        std::cout << "  morph swept from " << options.morphSweep->first << " to "
                  << options.morphSweep->second << "\n";
    for (const auto& [id, value] : options.parameters)
        std::cout << "  " << id << " = " << value << "\n";
    if (options.tempo)
        std::cout << "  transport playing at " << *options.tempo << " BPM\n";
    // The real-time ratio is IN's duration divided by the time taken, with that time floored at 1
    // µs so it cannot divide by zero.
    std::cout << "  latency " << latency << " samples (compensated), output peak "
              << juce::String (juce::Decibels::gainToDecibels (peak), 1) << " dBFS, rendered in "
              << juce::String (elapsed, 2) << " s ("
              << juce::String (seconds / juce::jmax (elapsed, 1.0e-6), 1) << "x real time)\n";
}

int run (const Options& options)
{
    Ovlo::OvloAudioProcessorWrapper processor (options.edition);
    // The list modes return before any input is opened or any file is written.
    if (options.listParams || options.listPresets)
    {
        if (options.listParams)
            listParameters (processor);
        else
            listPresets (processor.getPresetManager());
        return 0;
    }
    // An unknown preset name fails before the input is opened or anything is rendered.
    if (options.preset.isNotEmpty()
        && processor.getPresetManager().findPresetByName (options.preset) == nullptr)
        throw Failure { "unknown preset \"" + options.preset + "\" (see --list-presets)" };

    const auto presetFromFile =
        options.presetFile != juce::File() ? readPresetFile (options.presetFile) : nullptr;
    // The preset file is read before IN is opened, so a bad preset fails before the input is
    // touched.
    const auto reader = openInput (options.input);
    configure (processor, options, reader->getNumChannels(), reader->getSampleRate(),
               presetFromFile);
    // Read after configure, once the layout, rate and preset that the latency may depend on are
    // set.
    const auto latency = processor.getLatencySamples();

    // Without a tempo no play head is installed, and render skips its position updates.
    std::optional<OfflinePlayHead> playHead;
    if (options.tempo)
    {
        playHead.emplace (*options.tempo, reader->getSampleRate());
        // The processor holds a pointer into this optional, which is why it is cleared again
        // below.
        processor.setPlayHead (&*playHead);
    }

    Ovlo::render::AudioOutput output (options.output, reader->getSampleRate(),
                                      reader->getNumChannels());
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    const auto peak = render (processor, *reader, options, latency, output);
    // Runs only when render returned; a Failure thrown while rendering skips it and goes straight
    // to main.
    output.commit();
    // Detached before the optional holding the play head goes out of scope.
    processor.setPlayHead (nullptr);
    // The state is saved after rendering, so it reflects the parameters as they stand at the end,
    // the last morph value of a sweep included.
    if (options.saveState != juce::File())
        saveState (processor, options.saveState);

    printSummary (processor, options, *reader, latency, peak,
                  (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Past a file-size limit a write fails instead of killing the tool, which then reports it
    // and removes its temporary file.
    std::signal (SIGXFSZ, SIG_IGN);
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        // The framework's strings read invalid UTF-8 past their end: such an argument is refused.
        if (! juce::CharPointer_UTF8::isValidString (argv[i], std::numeric_limits<int>::max()))
        {
            std::cerr << "ovlo-render: argument " << i << " is not UTF-8 text\n";
            return 1;
        }
        // Only arguments that passed the check above are turned into framework strings.
        args.add (juce::CharPointer_UTF8 (argv[i]));
    }

    try
    {
        // Every error raised while parsing or rendering comes back here as a Failure.
        return run (parseArguments (args));
    }
    catch (const Failure& failure)
    {
        std::cerr << "ovlo-render: " << failure.message << "\n";
        // The usage text is printed only when no arguments were given at all.
        if (args.isEmpty())
            std::cerr << usage;
        return 1;
    }
}
