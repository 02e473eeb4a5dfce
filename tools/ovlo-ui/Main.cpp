// ovlo-ui: the plug-in's page without a plug-in window. Runs a processor with the editor's page
// bridge and event feed, prints the page's address on its first line of output and serves it
// until it is killed; open the address in any browser on this machine.
//
//   ovlo-ui [--audio FILE] [--edition pro|free] [--measure-feed SECONDS]
//   ovlo-ui --version
//
//   --audio FILE            plays FILE in a loop through the processor, block by block at the
//                           pace of real time, so that the spectra and the limiter move
//   --edition pro|free      which product to run (default pro)
//   --measure-feed SECONDS  after SECONDS prints what the event feed cost the message thread
//                           (and the whole page side of the process), as a share of one core,
//                           then exits
//
// Standard input takes host automation, one command a line:
//   set ID VALUE   sets the parameter ID to VALUE in its own units, as one host gesture: a
//                  number in range, a choice's text or index, a switch's on/off; a value that
//                  cannot be read is refused with "error: ..." and changes nothing
//   get ID         prints "ID = VALUE"

#include "editor/EditorBridge.h"
#include "files/RegularFile.h"
#include "plugin/ProcessorWrapper.h"
#include "processor/ParameterText.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <utility>

namespace
{
constexpr int blockSize = 512;
constexpr double defaultSampleRate = 48000.0;

double threadCpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t)
    { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

/** Plays a buffer in a loop through the processor, one block per block duration. */
class AudioLoop : private juce::Thread
{
public:
    AudioLoop (Ovlo::OvloAudioProcessor& processorToRun, juce::AudioBuffer<float> audioToPlay,
               double rate)
        : juce::Thread ("ovlo-ui audio")
        , processor (processorToRun)
        , audio (std::move (audioToPlay))
        , sampleRate (rate)
    {
        startThread (juce::Thread::Priority::highest);
    }

    ~AudioLoop() override { stopThread (2000); }

    /** CPU time the audio thread has used, read when it stops. */
    double getCpuSeconds() const { return cpuSeconds.load(); }

private:
    void run() override
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        auto position = 0;
        auto nextBlockMs = juce::Time::getMillisecondCounterHiRes();
        const auto blockMs = 1000.0 * blockSize / sampleRate;

        while (! threadShouldExit())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i,
                                     audio.getSample (ch, (position + i) % audio.getNumSamples()));

            position = (position + blockSize) % audio.getNumSamples();
            processor.processBlock (block, midi);
            cpuSeconds = threadCpuSeconds();

            nextBlockMs += blockMs;
            const auto waitMs = nextBlockMs - juce::Time::getMillisecondCounterHiRes();

            if (waitMs > 0)
                wait ((int) std::ceil (waitMs));
            else
                nextBlockMs = juce::Time::getMillisecondCounterHiRes();
        }
    }

    Ovlo::OvloAudioProcessor& processor;
    const juce::AudioBuffer<float> audio;
    const double sampleRate;
    std::atomic<double> cpuSeconds { 0.0 };
};

/** Ticks the event feed every 33 ms, as the editor's timer does, and adds up its CPU time.
    Prints the host parameter the page reports under the mouse whenever it changes, as a host's
    parameter menus would see it. */
class FeedTimer : private juce::Timer
{
public:
    explicit FeedTimer (Ovlo::EditorBridge& bridgeToFeed)
        : bridge (bridgeToFeed)
    {
        startTimer (33);
    }
    ~FeedTimer() override { stopTimer(); }

    double getFeedCpuSeconds() const { return feedCpuSeconds; }
    int getTicks() const { return ticks; }

private:
    void timerCallback() override
    {
        const auto start = threadCpuSeconds();
        bridge.sendEventFeed();
        feedCpuSeconds += threadCpuSeconds() - start;
        ++ticks;

        if (const auto index = bridge.getControlParameterIndex(); index != controlParameterIndex)
        {
            controlParameterIndex = index;
            std::cout << "control parameter index: " << index << std::endl;
        }
    }

    Ovlo::EditorBridge& bridge;
    double feedCpuSeconds = 0.0;
    int ticks = 0;
    int controlParameterIndex = -1;
};

/** Host automation read from standard input (see the top of this file). The reading thread
    only hands lines to the message thread, where the parameters change as a host changes them. */
class HostCommands
{
public:
    explicit HostCommands (juce::AudioProcessor& processorToDrive)
        : processor (processorToDrive)
    {
        std::thread (
            [alive = alive, this]
            {
                std::string line;
                while (std::getline (std::cin, line))
                    juce::MessageManager::callAsync (
                        [alive, this, line]
                        {
                            if (*alive)
                                run (line);
                        });
            })
            .detach();
    }

    ~HostCommands() { *alive = false; }

private:
    juce::RangedAudioParameter* find (const juce::String& id) const
    {
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->getParameterID() == id)
                    return ranged;
        return nullptr;
    }

    /** The first word of `text` and what follows it, without the spaces between. */
    static std::pair<juce::String, juce::String> splitFirstWord (const juce::String& text)
    {
        const auto trimmed = text.trimStart();
        const auto end = trimmed.indexOfAnyOf (" \t");
        if (end < 0)
            return { trimmed.trimEnd(), {} };
        return { trimmed.substring (0, end), trimmed.substring (end).trim() };
    }

    void run (const std::string& bytes)
    {
        // The framework's strings read invalid UTF-8 past their end: such a line is refused.
        if (bytes.find ('\0') != std::string::npos
            || ! juce::CharPointer_UTF8::isValidString (bytes.data(), (int) bytes.size()))
        {
            std::cout << "error: the line is not UTF-8 text" << std::endl;
            return;
        }

        const auto line = juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
        // The value is the rest of the line, so that choices with spaces ("24 dB/oct") read.
        const auto [command, rest] = splitFirstWord (line);
        const auto [id, value] = splitFirstWord (rest);
        auto* parameter = id.isNotEmpty() ? find (id) : nullptr;

        if (parameter == nullptr)
        {
            std::cout << "error: no such command or parameter: " << line << std::endl;
            return;
        }

        if (command == "set" && value.isNotEmpty())
        {
            juce::String whyNot;
            const auto normalised = Ovlo::readParameterValue (*parameter, value, whyNot);

            if (! normalised)
            {
                std::cout << "error: " << whyNot << std::endl;
                return;
            }

            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (*normalised);
            parameter->endChangeGesture();
        }
        else if (command != "get" || value.isNotEmpty())
        {
            std::cout << "error: no such command: " << line << std::endl;
            return;
        }

        std::cout << id << " = " << parameter->convertFrom0to1 (parameter->getValue()) << std::endl;
    }

    juce::AudioProcessor& processor;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

bool readAudio (const juce::File& file, juce::AudioBuffer<float>& audio, double& sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // A regular file only: a FIFO or a device given as the audio must not stall the start.
    auto stream = Ovlo::files::RegularFileInputStream::open (file);
    if (stream == nullptr)
        return false;

    const std::unique_ptr<juce::AudioFormatReader> reader (
        formats.createReaderFor (std::move (stream)));

    if (reader == nullptr || reader->lengthInSamples < blockSize)
        return false;

    const auto length =
        (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) 60 * 192000);
    juce::AudioBuffer<float> fileAudio ((int) reader->numChannels, length);
    reader->read (&fileAudio, 0, length, 0, true, true);

    audio.setSize (2, length);
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, fileAudio, juce::jmin (ch, fileAudio.getNumChannels() - 1), 0,
                        length);

    sampleRate = reader->sampleRate;
    return true;
}

int usage()
{
    std::cerr << "usage: ovlo-ui [--audio FILE] [--edition pro|free] [--measure-feed SECONDS]\n"
                 "       ovlo-ui --version\n";
    return 2;
}

struct Arguments
{
    Ovlo::Edition edition = Ovlo::Edition::pro;
    juce::File audioFile;
    double measureSeconds = 0.0;
};

/** Reads the command line into `arguments`; the status to exit with at once, if any. */
std::optional<int> parseArguments (int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String argument (argv[i]);
        const auto hasValue = i + 1 < argc;

        if (argument == "--version")
        {
            std::cout << "ovlo-ui " << OVLO_VERSION_STRING << "\n";
            return 0;
        }

        if (argument == "--audio" && hasValue)
            arguments.audioFile = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (argument == "--edition" && hasValue)
        {
            const juce::String name (argv[++i]);

            if (name != "pro" && name != "free")
                return usage();

            arguments.edition = name == "pro" ? Ovlo::Edition::pro : Ovlo::Edition::free;
        }
        else if (argument == "--measure-feed" && hasValue)
            arguments.measureSeconds = juce::String (argv[++i]).getDoubleValue();
        else
            return usage();
    }

    return std::nullopt;
}

/** After `seconds`, prints what the event feed cost the message thread and the process, and
    ends the dispatch loop. */
void measureFeedFor (double seconds, FeedTimer& feedTimer, AudioLoop* audioLoop)
{
    const auto startWall = juce::Time::getMillisecondCounterHiRes();
    const auto startProcess = processCpuSeconds();
    const auto startMessageThread = threadCpuSeconds();
    const auto startAudioThread = audioLoop != nullptr ? audioLoop->getCpuSeconds() : 0.0;

    juce::Timer::callAfterDelay (
        (int) (seconds * 1000.0),
        [=, &feedTimer]
        {
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - startWall) / 1000.0;
            const auto messageThread = threadCpuSeconds() - startMessageThread;
            const auto audioThread =
                audioLoop != nullptr ? audioLoop->getCpuSeconds() - startAudioThread : 0.0;
            const auto pageSide = processCpuSeconds() - startProcess - audioThread;
            const auto percent = [wall] (double cpuSeconds)
            { return juce::String (100.0 * cpuSeconds / wall, 3) + " %"; };

            std::cout << "feed ticks: " << feedTimer.getTicks() << " in " << wall << " s\n"
                      << "feed (timer callbacks, JSON, sending): "
                      << percent (feedTimer.getFeedCpuSeconds()) << "\n"
                      << "message thread in all: " << percent (messageThread) << "\n"
                      << "process without the audio thread: " << percent (pageSide) << "\n"
                      << "audio thread: " << percent (audioThread) << std::endl;
            juce::MessageManager::getInstance()->stopDispatchLoop();
        });
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    Arguments arguments;
    if (const auto status = parseArguments (argc, argv, arguments))
        return *status;

    juce::AudioBuffer<float> audio;
    auto sampleRate = defaultSampleRate;

    if (arguments.audioFile != juce::File() && ! readAudio (arguments.audioFile, audio, sampleRate))
    {
        std::cerr << "ovlo-ui: cannot read audio from " << arguments.audioFile.getFullPathName()
                  << "\n";
        return 1;
    }

    Ovlo::OvloAudioProcessorWrapper processor (arguments.edition);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    Ovlo::EditorBridge bridge (processor);

    if (! bridge.isRunning())
    {
        std::cerr << "ovlo-ui: " << bridge.getErrorMessage() << "\n";
        return 1;
    }

    std::cout << bridge.getResourceProviderRoot() << std::endl;

    std::unique_ptr<AudioLoop> audioLoop;

    if (audio.getNumSamples() > 0)
        audioLoop = std::make_unique<AudioLoop> (processor, std::move (audio), sampleRate);

    FeedTimer feedTimer (bridge);
    HostCommands hostCommands (processor);

    if (arguments.measureSeconds > 0.0)
        measureFeedFor (arguments.measureSeconds, feedTimer, audioLoop.get());

    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
