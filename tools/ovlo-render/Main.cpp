// ovlo-render: runs an audio file through the oVlo processor, offline.

#include "AudioFileDecoder.h"
#include "files/RegularFile.h"
#include "modulation/ModulationState.h"
#include "plugin/ProcessorWrapper.h"
#include "processor/ParameterText.h"
#include "processor/StateBlob.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>

#include <sys/stat.h>

namespace
{
const char* const usage = R"(usage: ovlo-render IN OUT [options]

Runs IN (WAV, FLAC, OGG or AIFF) through oVlo and writes OUT (.wav or .flac, 24-bit).
OUT is replaced only once the whole render has succeeded; IN and OUT may be the same file.

options:
  --preset NAME          play a factory preset (default: "Basic 4-Band Morph")
  --param ID=VALUE       set a parameter in its own units; choices take an index or their
                         text (--param oversamplingFactor=4x), switches on/off, true/false,
                         yes/no or 1/0; repeatable
  --morph-sweep FROM:TO  automate "morph" from FROM to TO over the length of the file
  --oversampling CHOICE  shorthand for --param oversamplingFactor=CHOICE (off, 2x .. 16x)
  --block-size N         processing block size, 1 to 8192 (default 512)
  --state FILE           start from a saved plug-in state (as a host stores it); the options
                         above are applied after it
  --modulation FILE      replace the modulators with a modulation state (JSON object with
                         "lfos", "envelopeFollowers", "stepSequencers", "msegs")
  --tempo BPM            play the file as a running transport at BPM (1 to 999), so that
                         tempo-synced modulators follow it
  --save-state FILE      write the plug-in state after the render
  --edition pro|free     which product to run (default pro)
  --list-presets         list the factory presets (category / name, points x states), then exit
  --list-params          list every parameter with its range and default, then exit
  --quiet                no progress display
  --help                 this text
  --version              the version of oVlo, then exit
)";

struct Failure
{
    juce::String message;
};

struct Options
{
    juce::File input, output;
    juce::File state, modulation, saveState;
    std::optional<double> tempo;
    std::vector<std::pair<juce::String, juce::String>> parameters;
    std::optional<std::pair<float, float>> morphSweep;
    juce::String preset;
    int blockSize = 512;
    Ovlo::Edition edition = Ovlo::Edition::pro;
    bool listParams = false;
    bool listPresets = false;
    bool quiet = false;
};

juce::File resolvePath (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** A plain decimal number, whole text only: "1-2", ".", "e5", "inf" and "0x10" are refused. */
bool parseNumber (const juce::String& text, float& value)
{
    const auto parsed = Ovlo::parseDecimalNumber (text);
    if (! parsed || ! std::isfinite ((float) *parsed))
        return false;

    value = (float) *parsed;
    return true;
}

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto next = [&]
        {
            if (i + 1 >= args.size())
                throw Failure { "option " + arg + " needs a value" };
            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
        {
            std::cout << usage;
            std::exit (0);
        }
        else if (arg == "--version")
        {
            std::cout << "ovlo-render " << OVLO_VERSION_STRING << "\n";
            std::exit (0);
        }
        else if (arg == "--param")
        {
            const auto assignment = next();
            if (! assignment.contains ("="))
                throw Failure { "--param takes ID=VALUE, got \"" + assignment + "\"" };
            options.parameters.emplace_back (
                assignment.upToFirstOccurrenceOf ("=", false, false).trim(),
                assignment.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--preset")
            options.preset = next();
        else if (arg == "--oversampling")
            options.parameters.emplace_back ("oversamplingFactor", next());
        else if (arg == "--morph-sweep")
        {
            const auto range = next();
            float from = 0.0f, to = 0.0f;
            if (! parseNumber (range.upToFirstOccurrenceOf (":", false, false), from)
                || ! parseNumber (range.fromFirstOccurrenceOf (":", false, false), to)
                || ! range.contains (":"))
                throw Failure { "--morph-sweep takes FROM:TO, got \"" + range + "\"" };
            for (const auto value : { from, to })
                if (value < 0.0f || value > 127.0f)
                    throw Failure { "--morph-sweep value " + juce::String (value)
                                    + " is out of range (0 to 127)" };
            options.morphSweep = std::make_pair (from, to);
        }
        else if (arg == "--block-size")
        {
            const auto text = next();
            if (text.isEmpty() || text.length() > 4 || ! text.containsOnly ("0123456789")
                || text.getIntValue() < 1 || text.getIntValue() > 8192)
                throw Failure { "--block-size must be a whole number from 1 to 8192, got \"" + text
                                + "\"" };
            options.blockSize = text.getIntValue();
        }
        else if (arg == "--state")
            options.state = resolvePath (next());
        else if (arg == "--modulation")
            options.modulation = resolvePath (next());
        else if (arg == "--save-state")
            options.saveState = resolvePath (next());
        else if (arg == "--tempo")
        {
            const auto text = next();
            float bpm = 0.0f;
            if (! parseNumber (text, bpm) || bpm < 1.0f || bpm > 999.0f)
                throw Failure { "--tempo takes a tempo from 1 to 999 BPM, got \"" + text + "\"" };
            options.tempo = bpm;
        }
        else if (arg == "--edition")
        {
            const auto edition = next();
            if (edition != "pro" && edition != "free")
                throw Failure { "--edition is pro or free, got \"" + edition + "\"" };
            options.edition = edition == "pro" ? Ovlo::Edition::pro : Ovlo::Edition::free;
        }
        else if (arg == "--list-params")
            options.listParams = true;
        else if (arg == "--list-presets")
            options.listPresets = true;
        else if (arg == "--quiet")
            options.quiet = true;
        else if (arg.startsWith ("--"))
            throw Failure { "unknown option " + arg };
        else
            positional.add (arg);
    }

    if (options.listParams || options.listPresets)
        return options;
    if (positional.size() != 2)
        throw Failure { "expected IN and OUT files" };

    options.input = resolvePath (positional[0]);
    options.output = resolvePath (positional[1]);
    return options;
}

/** Converts VALUE to the parameter's normalised value, or explains why it can't. */
float normalisedValueFor (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    juce::String whyNot;
    if (const auto value = Ovlo::readParameterValue (parameter, text, whyNot))
        return *value;
    throw Failure { whyNot };
}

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
        const auto& preset = *library.getPreset (i);
        std::cout << preset.categoryPath.joinIntoString (" / ") << " / " << preset.name << "  ("
                  << preset.numPoints << " points x " << preset.states.size() << " states)\n";
    }
}

/** Forwards to a file stream and remembers whether any write or seek failed: the audio writers
    ignore the results of their last header updates, which would otherwise go unnoticed. */
class CheckedOutputStream final : public juce::OutputStream
{
public:
    CheckedOutputStream (juce::FileOutputStream& streamToUse, bool& failedFlag)
        : target (streamToUse)
        , failed (failedFlag)
    {
    }

    void flush() override { target.flush(); }
    juce::int64 getPosition() override { return target.getPosition(); }
    bool setPosition (juce::int64 position) override
    {
        return note (target.setPosition (position));
    }
    bool write (const void* data, size_t numBytes) override
    {
        return note (target.write (data, numBytes));
    }

private:
    bool note (bool ok)
    {
        failed = failed || ! ok || target.getStatus().failed();
        return ok;
    }

    juce::FileOutputStream& target;
    bool& failed;
};

/** A file that takes the place of `target` only when commit() succeeds: it is written beside the
    target under a hidden temporary name, flushed to disk and then renamed over it in one step,
    so that an existing file stays as it was until the new one is complete. The temporary file
    is removed when anything fails. */
class ReplacementFile
{
public:
    explicit ReplacementFile (const juce::File& fileToReplace)
        : target (fileToReplace)
    {
        if (target.isDirectory())
            throw Failure { target.getFullPathName() + " is a folder, not a file" };
        if (! target.getParentDirectory().createDirectory())
            throw Failure { "cannot create the folder of " + target.getFullPathName() };
    }

    [[nodiscard]] const juce::File& getFile() const noexcept { return temporary.getFile(); }

    void commit()
    {
        // The new file keeps the permissions of the one it replaces.
        struct stat existing;
        if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
            ::chmod (getFile().getFullPathName().toRawUTF8(), existing.st_mode & 07777);

        if (target.isDirectory()
            || std::rename (getFile().getFullPathName().toRawUTF8(),
                            target.getFullPathName().toRawUTF8())
                   != 0)
            throw Failure { "cannot replace " + target.getFullPathName() };
    }

private:
    juce::File target;
    juce::TemporaryFile temporary { target, juce::TemporaryFile::useHiddenFile };
};

/** The rendered audio on its way to OUT. */
class AudioOutput
{
public:
    AudioOutput (const juce::File& file, double sampleRate, int numChannels)
        : destination (file)
        , replacement (file)
    {
        std::unique_ptr<juce::AudioFormat> format;
        const auto extension = file.getFileExtension().toLowerCase();
        if (extension == ".wav")
            format = std::make_unique<juce::WavAudioFormat>();
        else if (extension == ".flac")
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            throw Failure { "output file must end in .wav or .flac: " + file.getFullPathName() };

        // Unbuffered: every write reports its own failure.
        stream = std::make_unique<juce::FileOutputStream> (replacement.getFile(), 0);
        if (! stream->openedOk() || ! stream->setPosition (0) || stream->truncate().failed())
            throw Failure { "cannot write " + file.getFullPathName() };

        auto checked = std::make_unique<CheckedOutputStream> (*stream, failed);
        writer.reset (format->createWriterFor (checked.get(), sampleRate,
                                               (unsigned int) numChannels, 24, {}, 0));
        if (writer == nullptr)
            throw Failure { "cannot write " + juce::String (numChannels) + " channels at "
                            + juce::String (sampleRate) + " Hz to " + file.getFullPathName() };
        checked.release(); // now owned by the writer
    }

    void write (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
    {
        if (! writer->writeFromAudioSampleBuffer (buffer, start, numSamples) || failed)
            throw Failure { "writing " + destination.getFullPathName() + " failed" };
    }

    /** Completes the file (header, flush to disk) and puts it in place of the destination. */
    void commit()
    {
        writer.reset();
        stream->flush();
        if (failed || stream->getStatus().failed())
            throw Failure { "writing " + destination.getFullPathName()
                            + " failed: " + stream->getStatus().getErrorMessage() };
        stream.reset();
        replacement.commit();
    }

private:
    juce::File destination;
    ReplacementFile replacement;
    bool failed = false;
    std::unique_ptr<juce::FileOutputStream> stream;
    std::unique_ptr<juce::AudioFormatWriter> writer; // written through `stream`: closed first
};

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

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / sampleRate);
        info.setPpqPosition ((double) position / sampleRate * bpm / 60.0);
        info.setIsPlaying (true);
        return info;
    }

private:
    double bpm, sampleRate;
    juce::int64 position = 0;
};

// A saved state is the framework's 8-byte header, the XML and its terminating zero.
constexpr size_t maxStateFileBytes = (size_t) Ovlo::StateBlob::maxXmlBytes + 9;
constexpr size_t maxModulationFileBytes = 16 * 1024 * 1024;

/** Reads a file given on the command line: a regular file only (a FIFO or a device is refused at
    once, never waited on or read without end), bounded while it is read. */
juce::MemoryBlock readSmallFile (const juce::File& file, const juce::String& what, size_t maxBytes)
{
    if (! file.exists())
        throw Failure { what + " file not found: " + file.getFullPathName() };

    juce::String whyNot;
    auto data = Ovlo::files::readRegularFile (file, maxBytes, &whyNot);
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
    if (xml == nullptr || ! xml->hasTagName ("STATE"))
        throw Failure { file.getFullPathName() + " is not a saved oVlo state" };
    processor.setStateInformation (data.getData(), (int) data.getSize());
}

void restoreModulation (Ovlo::OvloAudioProcessor& processor, const juce::File& file)
{
    const auto data = readSmallFile (file, "modulation", maxModulationFileBytes);
    const auto state = Ovlo::ModulationState::parse (data.toString());
    if (! state.isObject() || state.isArray())
        throw Failure { file.getFullPathName()
                        + " is not a modulation state (a JSON object with \"lfos\", "
                          "\"envelopeFollowers\", \"stepSequencers\" and \"msegs\")" };
    processor.getModulationEngine().fromVar (state);
}

/** Writes the processor's state next to `file` first, so a failed write keeps the old file. */
void saveState (Ovlo::OvloAudioProcessor& processor, const juce::File& file)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    ReplacementFile replacement (file);
    {
        juce::FileOutputStream stream (replacement.getFile(), 0);
        const auto written = stream.openedOk() && stream.write (data.getData(), data.getSize());
        stream.flush();
        if (! written || stream.getStatus().failed())
            throw Failure { "cannot write " + file.getFullPathName() };
    }
    replacement.commit();
}

int run (const Options& options)
{
    Ovlo::OvloAudioProcessorWrapper processor (options.edition);
    if (options.listParams)
    {
        listParameters (processor);
        return 0;
    }
    if (options.listPresets)
    {
        listPresets (processor.getPresetManager());
        return 0;
    }
    if (options.preset.isNotEmpty()
        && processor.getPresetManager().findPresetByName (options.preset) == nullptr)
        throw Failure { "unknown preset \"" + options.preset + "\" (see --list-presets)" };

    if (! options.input.exists())
        throw Failure { "input file not found: " + options.input.getFullPathName() };

    juce::String error;
    auto input = Ovlo::files::RegularFileInputStream::open (options.input, &error);
    if (input == nullptr)
        throw Failure { "cannot read " + options.input.getFullPathName() + ": " + error };
    const auto reader = Ovlo::render::AudioFileDecoder::open (std::move (input), error);
    if (reader == nullptr)
        throw Failure { "cannot read " + options.input.getFullPathName() + ": " + error };

    const auto numChannels = reader->getNumChannels();
    const auto sampleRate = reader->getSampleRate();
    const auto length = reader->getLengthInSamples();
    if (numChannels < 1 || numChannels > 2)
        throw Failure { "only mono and stereo files are supported; " + options.input.getFileName()
                        + " has " + juce::String (numChannels) + " channels" };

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

    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.inputBuses.add (juce::AudioChannelSet::disabled());
    layout.outputBuses.add (channelSet);
    if (! processor.setBusesLayout (layout))
        throw Failure { "the processor refused a " + channelSet.getDescription() + " layout" };

    auto* morph = processor.getParameterTree().getParameter (Ovlo::ID::morph.getParamID());
    if (options.morphSweep)
        morph->setValueNotifyingHost (morph->convertTo0to1 (options.morphSweep->first));

    processor.setRateAndBufferSizeDetails (sampleRate, options.blockSize);
    processor.prepareToPlay (sampleRate, options.blockSize); // selects the default preset
    if (options.preset.isNotEmpty())
        processor.loadPresetByName (options.preset);
    const auto latency = processor.getLatencySamples();

    std::optional<OfflinePlayHead> playHead;
    if (options.tempo)
    {
        playHead.emplace (*options.tempo, sampleRate);
        processor.setPlayHead (&*playHead);
    }

    AudioOutput output (options.output, sampleRate, numChannels);

    // The processor's latency is rendered past the end of the input and dropped from the start,
    // so the output lines up with the input sample for sample.
    juce::AudioBuffer<float> block (numChannels, options.blockSize);
    juce::MidiBuffer midi;
    const auto total = length + latency;
    auto lastProgress = -1;
    const auto showProgress = ! options.quiet && (double) length > 10.0 * sampleRate;
    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    auto peak = 0.0f;

    for (juce::int64 position = 0; position < total; position += options.blockSize)
    {
        const auto count = (int) juce::jmin ((juce::int64) options.blockSize, total - position);
        block.clear();
        if (position < length
            && ! reader->read (block, (int) juce::jmin ((juce::int64) count, length - position),
                               error))
            throw Failure { "cannot read " + options.input.getFullPathName() + ": " + error };

        if (options.morphSweep)
        {
            const auto [from, to] = *options.morphSweep;
            const auto fraction =
                length > 1 ? juce::jmin (1.0f, (float) position / (float) (length - 1)) : 1.0f;
            morph->setValueNotifyingHost (morph->convertTo0to1 (from + (to - from) * fraction));
        }

        if (playHead)
            playHead->setSamplePosition (position);
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, count);
        processor.processBlock (view, midi);

        const auto skip = (int) juce::jlimit ((juce::int64) 0, (juce::int64) count,
                                              (juce::int64) latency - position);
        if (count > skip)
        {
            peak = juce::jmax (peak, view.getMagnitude (skip, count - skip));
            output.write (view, skip, count - skip);
        }

        const auto percent = (int) (100.0 * (double) (position + count)
                                    / (double) juce::jmax ((juce::int64) 1, total));
        if (showProgress && percent / 5 != lastProgress / 5)
        {
            std::cerr << "\rRendering: " << percent << "%" << std::flush;
            lastProgress = percent;
        }
    }
    if (showProgress)
        std::cerr << "\n";
    output.commit();
    processor.setPlayHead (nullptr);
    if (options.saveState != juce::File())
        saveState (processor, options.saveState);

    const auto seconds = (double) length / sampleRate;
    const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - startTime) / 1000.0;
    std::cout << "Rendered " << options.input.getFullPathName() << "\n"
              << "      to " << options.output.getFullPathName() << "\n"
              << "  " << processor.getName() << ", " << juce::String (seconds, 2) << " s, "
              << sampleRate << " Hz, " << numChannels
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
    std::cout << "  latency " << latency << " samples (compensated), output peak "
              << juce::String (juce::Decibels::gainToDecibels (peak), 1) << " dBFS, rendered in "
              << juce::String (elapsed, 2) << " s ("
              << juce::String (seconds / juce::jmax (elapsed, 1.0e-6), 1) << "x real time)\n";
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
        args.add (juce::CharPointer_UTF8 (argv[i]));
    }

    try
    {
        return run (parseArguments (args));
    }
    catch (const Failure& failure)
    {
        std::cerr << "ovlo-render: " << failure.message << "\n";
        if (args.isEmpty())
            std::cerr << usage;
        return 1;
    }
}
