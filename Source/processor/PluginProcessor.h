#pragma once

#include "dsp/MultiBandEQ.h"
#include "dsp/OutputFilter.h"
#include "dsp/SpectrumAnalyzer.h"
#include "presets/PresetManager.h"
#include "processor/Edition.h"
#include "processor/LogBuffer.h"
#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace Ovlo
{
/** The factory preset that plays when nothing else has been chosen or restored. */
inline const juce::String kDefaultPresetName { "Basic 4-Band Morph" };

/** The host's transport as last seen by the render path; the modulators follow it. */
struct HostTransport
{
    double bpm = 120.0;
    double ppqPosition = 0.0;
    bool isPlaying = false;
};

/** The audio processor the host creates: parameters, lifecycle, render path and saved state.
    The plug-in entry creates the derived OvloAudioProcessorWrapper, which adds the editor. */
class OvloAudioProcessor : public juce::AudioProcessor,
                           public juce::AudioProcessorValueTreeState::Listener,
                           private juce::Timer
{
public:
    OvloAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                        Edition edition);
    ~OvloAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double newSampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    /** The host's own bypass switch drives the "bypass" parameter. */
    juce::AudioProcessorParameter* getBypassParameter() const override { return params.bypass; }

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    /** Appends a line for the page. From a thread other than the message thread the line is
        still kept in order, but prefer the deferred form on real-time threads. */
    void backendLog (const juce::String& line) { logBuffer.append (line); }

    /** Every log line since the last call, oldest first; each line is returned once. */
    juce::StringArray getAndClearLogs() { return logBuffer.getAndClear(); }

    /** Selects a preset by exact name; an empty name clears the selection. A name that matches
        nothing is kept as the current name with no preset selected. Message thread. */
    void loadPresetByName (const juce::String& name);

    /** Recomputes the EQ for a morph position (0 to 127) from the playing preset, the scalers
        and the scale, and publishes the interpolated points. With `immediate` the EQ jumps,
        otherwise it glides over 50 ms. Does nothing while the playing preset is unusable.
        Safe on any thread: it never allocates, and off the message thread it never waits; an
        update that finds the preset being swapped is retried at the start of the next block. */
    void updateEQFromMorph (float morph, bool immediate);

    /** The selected preset: the processor's own copy, so later library changes never leave it
        dangling. Null when none is selected or the name matched nothing. */
    [[nodiscard]] std::shared_ptr<const Preset> getCurrentPreset() const;

    /** Copies the interpolated points if they changed since the last copy and the lock is free
        (message thread; never waits). */
    [[nodiscard]] bool takeInterpolatedStateIfChanged (juce::Array<EQPoint>& destination);

    /** The spectra (64 levels in dB each), copied under the spectrum lock. With `wait` false the
        copy is skipped (returning false) while another reader holds the lock. When the audio
        thread has left a newer snapshot of the signals, the spectra are computed from it first,
        here on the reader's thread. */
    bool copySpectra (std::vector<float>& input, std::vector<float>& output, bool wait);

    /** Spectra are computed only while something consumes them: an open editor (counted by
        these two calls) or a spectrum request within the last second. */
    void addSpectrumViewer() noexcept { ++spectrumViewers; }
    void removeSpectrumViewer() noexcept { --spectrumViewers; }
    void noteSpectrumRequest() noexcept;

    [[nodiscard]] PresetManager& getPresetManager() noexcept { return presetManager; }
    [[nodiscard]] const MultiBandEQ& getEQ() const noexcept { return eq; }

    [[nodiscard]] Edition getEdition() const noexcept { return edition; }
    [[nodiscard]] juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return apvts; }
    [[nodiscard]] const Parameters& getTypedParameters() const noexcept { return params; }
    [[nodiscard]] juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    [[nodiscard]] juce::String getCurrentPresetName() const;
    [[nodiscard]] int getEditorWidth() const noexcept { return editorWidth; }
    [[nodiscard]] int getEditorHeight() const noexcept { return editorHeight; }
    void setEditorSize (int width, int height) noexcept;
    [[nodiscard]] bool isModulationSidebarCollapsed() const noexcept { return modulationSidebarCollapsed; }
    void setModulationSidebarCollapsed (bool collapsed) noexcept { modulationSidebarCollapsed = collapsed; }
    [[nodiscard]] bool wasStateRestored() const noexcept { return stateRestored; }
    [[nodiscard]] HostTransport getHostTransport() const noexcept;

    std::atomic<bool> presetChanged { false };
    std::atomic<bool> interpolatedStateChanged { false };
    std::atomic<bool> modulatorsChanged { false };
    std::atomic<bool> limiterActive { false };

private:
    /** Codes of the lines that real-time threads queue instead of formatting. */
    enum class DeferredLog
    {
        morph, gainScale, qScale, driveScale, inputGain, outputGain, mix, oversamplingFactor,
        highpassFreq, lowpassFreq, highpassSlope, lowpassSlope, bypass, delta, scaleKey, scaleType
    };

    static juce::String formatDeferredLog (const LogBuffer::DeferredEntry& entry);
    void selectPreset (std::shared_ptr<const Preset> preset);
    [[nodiscard]] float effectiveMorph() const noexcept;
    [[nodiscard]] bool isSpectrumConsumed() const noexcept;
    void feedAnalysers (const float* output, int numSamples) noexcept;
    void logParameterChange (DeferredLog code, float value);
    void processChunk (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    void captureHostTransport() noexcept;
    void applyDryPath (float* const* channels, int numChannels, int numSamples, bool delta) noexcept;
    void timerCallback() override;
    [[nodiscard]] float currentLatencySamples() const noexcept;
    static float decibelsToGain (float decibels) noexcept;
    static void applyRamp (juce::SmoothedValue<float>& ramp, float* const* channels,
                           int numChannels, int numSamples) noexcept;

    const Edition edition;

    // Declared before the tree, which keeps a pointer to it, so it outlives the tree.
    juce::UndoManager undoManager;
    Parameters params;
    juce::AudioProcessorValueTreeState apvts;

    LogBuffer logBuffer;

    juce::SpinLock spectrumLock;
    std::vector<float> inputSpectrum, outputSpectrum;
    SpectrumAnalyzer inputAnalyzer, outputAnalyzer;
    // The analysers' recent signal as the audio thread last left it for the readers, who run the
    // transforms. The audio thread only tries this lock.
    juce::SpinLock snapshotLock;
    SpectrumAnalyzer inputSnapshot, outputSnapshot;
    std::atomic<bool> snapshotIsNew { false };
    std::atomic<int> spectrumViewers { 0 };
    std::atomic<juce::uint32> lastSpectrumRequestMs { 0 };
    std::atomic<bool> spectrumRequested { false };
    int samplesSinceSpectrum = 0;

    PresetManager presetManager;
    mutable juce::SpinLock presetNameLock;
    juce::String currentPresetName;
    std::shared_ptr<const Preset> currentPreset;

    // The preset the morph update plays. Replaced only on the message thread under the lock; every
    // reader holds the lock while it reads, so a replaced preset is never read after it is freed.
    // Lock order: morphSourceLock, then interpolatedStateLock.
    juce::SpinLock morphSourceLock;
    std::shared_ptr<const Preset> morphSource;
    std::atomic<bool> morphUpdatePending { false };

    juce::SpinLock interpolatedStateLock;
    juce::Array<EQPoint> interpolatedState;

    int editorWidth = 1024, editorHeight = 768;
    bool modulationSidebarCollapsed = true;
    bool stateRestored = false;

    std::atomic<float> morphValue { 0.0f };
    std::atomic<float> gainScaleValue { 1.0f }, qScaleValue { 0.0f }, driveScaleValue { 0.1f };
    std::atomic<int> scaleKeyValue { 0 }, scaleTypeValue { 0 };

    MultiBandEQ eq;
    OutputFilter highpassFilter { OutputFilter::Type::highpass };
    OutputFilter lowpassFilter { OutputFilter::Type::lowpass };
    std::atomic<int> highpassSlopeIndex { 1 }, lowpassSlopeIndex { 1 };

    double sampleRate = 44100.0;
    int preparedBlockSize = 0;
    int preparedChannels = 0;

    juce::SmoothedValue<float> inputGainSmoothed { 1.0f }, outputGainSmoothed { 1.0f },
        mixSmoothed { 1.0f };

    /** Ramp targets from the parameter reactions, which may run on any thread. */
    struct RampTargets
    {
        std::atomic<float> inputGain { 1.0f }, outputGain { 1.0f }, mix { 1.0f },
            highpassFreq { 80.0f }, lowpassFreq { 10000.0f };
    } rampTargets;

    static constexpr int maxDryDelay = 512;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> dryDelay {
        maxDryDelay + 1
    };
    std::atomic<int> dryDelaySamples { 0 };
    std::atomic<int> reportedLatency { 0 };
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> delayedDryBuffer;

    std::atomic<double> hostBpm { 120.0 }, hostPpqPosition { 0.0 };
    std::atomic<bool> hostIsPlaying { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OvloAudioProcessor)
};

} // namespace Ovlo
