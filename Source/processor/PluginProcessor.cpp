#include "processor/PluginProcessor.h"

#include "crash/CrashReporter.h"
#include "dsp/SoftLimiter.h"
#include "processor/MorphInterpolation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Ovlo
{
namespace
{
constexpr int maxBufferChannels = 8;

bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

juce::String onOff (float value)
{
    return value >= 0.5f ? "ON" : "OFF";
}

juce::String choiceText (const juce::StringArray& choices, float index)
{
    return choices[juce::roundToInt (index)];
}

/** Holds a spin lock for a scope: waits for it when allowed, otherwise only tries it. */
class HeldSpinLock
{
public:
    HeldSpinLock (juce::SpinLock& lockToHold, bool mayWait) noexcept : lock (lockToHold)
    {
        if (mayWait)
            lock.enter();
        held = mayWait || lock.tryEnter();
    }

    ~HeldSpinLock()
    {
        if (held)
            lock.exit();
    }

    [[nodiscard]] bool isHeld() const noexcept { return held; }

private:
    juce::SpinLock& lock;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (HeldSpinLock)
};

/** True when a sample is infinite or NaN: its exponent bits are all set. Integer work, so that
    the compiler vectorises the scan without reassociating float arithmetic. */
bool hasNonFiniteSample (const float* data, int numSamples) noexcept
{
    std::uint32_t found = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        found |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }
    return found != 0;
}

/** Replaces non-finite samples with silence, so that one bad sample cannot latch a filter. */
void replaceNonFiniteSamples (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = channels[ch];
        if (! hasNonFiniteSample (data, numSamples))
            continue;

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}
} // namespace

OvloAudioProcessor::OvloAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                        Edition editionToBuild)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , edition (editionToBuild)
    , params (layout)
    , apvts (*this, &undoManager, "STATE", std::move (layout))
    , logBuffer (&OvloAudioProcessor::formatDeferredLog)
    , inputSpectrum ((size_t) SpectrumAnalyzer::numPoints, SpectrumAnalyzer::minimumDb)
    , outputSpectrum ((size_t) SpectrumAnalyzer::numPoints, SpectrumAnalyzer::minimumDb)
{
    eq.setSaturationEnabled (edition == Edition::pro);
    eq.setOversamplingChoice (params.oversamplingFactor->getIndex());
    CrashReporter::getInstance().initialise (OVLO_VERSION_STRING, __DATE__);

    for (const auto* id : Parameters::listenedParameters)
        apvts.addParameterListener (id->getParamID(), this);

    startTimerHz (20);
}

OvloAudioProcessor::~OvloAudioProcessor()
{
    stopTimer();
    for (const auto* id : Parameters::listenedParameters)
        apvts.removeParameterListener (id->getParamID(), this);
}

const juce::String OvloAudioProcessor::getName() const
{
    return productName (edition);
}

bool OvloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (mainOutput))
        return false;

    if (layouts.getMainInputChannelSet() != mainOutput)
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);
        if (! sidechain.isDisabled() && ! isMonoOrStereo (sidechain))
            return false;
    }
    return true;
}

//==============================================================================
float OvloAudioProcessor::decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

float OvloAudioProcessor::currentLatencySamples() const noexcept
{
    return eq.getLatencySamples (eq.getOversamplingChoice());
}

void OvloAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
    if (numChannels == 0)
        return;

    sampleRate = newSampleRate;
    preparedBlockSize = juce::jmax (1, samplesPerBlock);
    preparedChannels = numChannels;

    eq.setOversamplingChoice (params.oversamplingFactor->getIndex());
    eq.prepare (sampleRate, preparedBlockSize, juce::jmin (numChannels, MultiBandEQ::maxChannels));

    const auto latency = currentLatencySamples();
    reportedLatency = (int) latency;
    setLatencySamples (reportedLatency);
    backendLog ("Oversampling latency: " + juce::String (latency) + " samples ("
                + juce::String (latency * 1000.0 / sampleRate, 2) + " ms at "
                + juce::String (sampleRate) + " Hz)");

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize,
                                        (juce::uint32) numChannels };
    highpassSlopeIndex = params.highpassSlope->getIndex();
    lowpassSlopeIndex = params.lowpassSlope->getIndex();
    highpassFilter.prepare (spec, params.highpassFreq->get(), highpassSlopeIndex);
    lowpassFilter.prepare (spec, params.lowpassFreq->get(), lowpassSlopeIndex);

    dryDelay.prepare (spec);
    dryDelay.reset();
    dryDelaySamples = juce::jlimit (0, maxDryDelay, (int) latency);
    dryDelay.setDelay ((float) dryDelaySamples.load());
    dryBuffer.setSize (numChannels, preparedBlockSize);
    delayedDryBuffer.setSize (numChannels, preparedBlockSize);

    const auto rampLength = (int) std::floor (0.05 * sampleRate);
    inputGainSmoothed.reset (rampLength);
    outputGainSmoothed.reset (rampLength);
    mixSmoothed.reset (rampLength);
    inputGainSmoothed.setCurrentAndTargetValue (decibelsToGain (params.inputGain->get()));
    outputGainSmoothed.setCurrentAndTargetValue (decibelsToGain (params.outputGain->get()));
    mixSmoothed.setCurrentAndTargetValue (params.mix->get() / 100.0f);

    for (auto* analyzer : { &inputAnalyzer, &outputAnalyzer, &inputSnapshot, &outputSnapshot })
        analyzer->prepare (sampleRate);
    samplesSinceSpectrum = 0;

    if (getCurrentPreset() != nullptr)
    {
        updateEQFromMorph (morphValue, true);
    }
    else if (! stateRestored)
    {
        if (const auto* preset = presetManager.findPresetByName (kDefaultPresetName))
        {
            {
                const juce::SpinLock::ScopedLockType lock (presetNameLock);
                currentPresetName = kDefaultPresetName;
            }
            selectPreset (std::make_shared<const Preset> (*preset));
            updateEQFromMorph (morphValue, true);
            backendLog ("Loaded default preset: " + kDefaultPresetName);
        }
    }
}

//==============================================================================
void OvloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    if (preparedBlockSize == 0)
        return;

    captureHostTransport();

    if (morphUpdatePending.exchange (false))
        updateEQFromMorph (effectiveMorph(), false);

    // Hosts may exceed the announced block size; every scratch buffer is sized for it, so
    // larger blocks are processed in pieces.
    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
        processChunk (buffer, start, juce::jmin (preparedBlockSize, buffer.getNumSamples() - start));
}

void OvloAudioProcessor::captureHostTransport() noexcept
{
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return;

    if (const auto position = hostPlayHead->getPosition())
    {
        if (const auto bpm = position->getBpm())
            hostBpm = *bpm;
        if (const auto ppq = position->getPpqPosition())
            hostPpqPosition = *ppq;
        hostIsPlaying = position->getIsPlaying();
    }
}

HostTransport OvloAudioProcessor::getHostTransport() const noexcept
{
    return { hostBpm.load(), hostPpqPosition.load(), hostIsPlaying.load() };
}

void OvloAudioProcessor::applyRamp (juce::SmoothedValue<float>& ramp, float* const* channels,
                                    int numChannels, int numSamples) noexcept
{
    if (! ramp.isSmoothing())
    {
        const auto gain = ramp.getCurrentValue();
        if (gain != 1.0f)
            for (int ch = 0; ch < numChannels; ++ch)
                juce::FloatVectorOperations::multiply (channels[ch], gain, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = ramp.getNextValue();
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] *= gain;
    }
}

void OvloAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, int startSample,
                                       int numSamples) noexcept
{
    const auto totalInputs = getTotalNumInputChannels();
    const auto totalOutputs = getTotalNumOutputChannels();
    for (auto ch = totalInputs; ch < totalOutputs; ++ch)
        buffer.clear (ch, startSample, numSamples);

    // The ramps belong to the audio thread; parameter reactions only leave their new targets.
    inputGainSmoothed.setTargetValue (rampTargets.inputGain);
    outputGainSmoothed.setTargetValue (rampTargets.outputGain);
    mixSmoothed.setTargetValue (rampTargets.mix);
    highpassFilter.setTargetFrequency (rampTargets.highpassFreq);
    lowpassFilter.setTargetFrequency (rampTargets.lowpassFreq);

    if (params.bypass->get())
        return;

    const auto numBufferChannels = juce::jmin (buffer.getNumChannels(), maxBufferChannels);
    std::array<float*, maxBufferChannels> channels {};
    for (int ch = 0; ch < numBufferChannels; ++ch)
        channels[(size_t) ch] = buffer.getWritePointer (ch, startSample);

    replaceNonFiniteSamples (channels.data(), numBufferChannels, numSamples);

    const auto numOutputs = juce::jmin (totalOutputs, numBufferChannels, preparedChannels);
    const auto delta = params.delta->get();
    const auto mixFraction = params.mix->get() / 100.0f;
    const auto useDryPath = delta || mixFraction < 0.999f;

    if (useDryPath)
        for (int ch = 0; ch < numOutputs; ++ch)
            dryBuffer.copyFrom (ch, 0, channels[(size_t) ch], numSamples);

    applyRamp (inputGainSmoothed, channels.data(), numOutputs, numSamples);
    if (numOutputs > 0)
        inputAnalyzer.pushSamples (channels[0], numSamples);

    eq.process (channels.data(), numOutputs, numSamples);

    highpassFilter.process (channels.data(), numOutputs, numSamples, highpassSlopeIndex,
                            params.highpassEnabled->get());
    lowpassFilter.process (channels.data(), numOutputs, numSamples, lowpassSlopeIndex,
                           params.lowpassEnabled->get());

    const auto peak = SoftLimiter::process (channels.data(), numOutputs, numSamples);
    limiterActive = numOutputs > 0 && peak > SoftLimiter::threshold;

    applyRamp (outputGainSmoothed, channels.data(), numOutputs, numSamples);

    if (useDryPath)
        applyDryPath (channels.data(), numOutputs, numSamples, delta);

    if (numOutputs > 0)
        feedAnalysers (channels[0], numSamples);
}

void OvloAudioProcessor::noteSpectrumRequest() noexcept
{
    lastSpectrumRequestMs = juce::Time::getMillisecondCounter();
    spectrumRequested = true;
}

bool OvloAudioProcessor::isSpectrumConsumed() const noexcept
{
    if (spectrumViewers.load() > 0)
        return true;
    return spectrumRequested.load()
           && juce::Time::getMillisecondCounter() - lastSpectrumRequestMs.load() < 1000;
}

void OvloAudioProcessor::feedAnalysers (const float* output, int numSamples) noexcept
{
    outputAnalyzer.pushSamples (output, numSamples);

    // Eight 2048-point transforms per spectrum are too costly for the audio thread: it only hands
    // the recent signal over, while someone looks and at most once per 1/60 s of audio (no
    // display refreshes faster), and the readers compute from it.
    samplesSinceSpectrum += numSamples;
    if (samplesSinceSpectrum < (int) (sampleRate / 60.0) || ! isSpectrumConsumed())
        return;

    const juce::SpinLock::ScopedTryLockType lock (snapshotLock);
    if (! lock.isLocked())
        return;

    inputSnapshot.copyHistoryFrom (inputAnalyzer);
    outputSnapshot.copyHistoryFrom (outputAnalyzer);
    snapshotIsNew = true;
    samplesSinceSpectrum = 0;
}

bool OvloAudioProcessor::copySpectra (std::vector<float>& input, std::vector<float>& output,
                                      bool wait)
{
    const HeldSpinLock lock (spectrumLock, wait);
    if (! lock.isHeld())
        return false;

    if (snapshotIsNew.exchange (false))
    {
        const juce::SpinLock::ScopedLockType snapshot (snapshotLock);
        inputSnapshot.compute (inputSpectrum.data(), (int) inputSpectrum.size());
        outputSnapshot.compute (outputSpectrum.data(), (int) outputSpectrum.size());
    }

    input = inputSpectrum;
    output = outputSpectrum;
    return true;
}

void OvloAudioProcessor::applyDryPath (float* const* channels, int numChannels, int numSamples,
                                       bool delta) noexcept
{
    dryDelay.setDelay ((float) dryDelaySamples.load());
    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto* dry = dryBuffer.getReadPointer (ch);
        auto* delayed = delayedDryBuffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            dryDelay.pushSample (ch, dry[i]);
            delayed[i] = dryDelay.popSample (ch);
        }
    }

    if (delta)
    {
        double wetSquares = 0.0, drySquares = 0.0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* delayed = delayedDryBuffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
            {
                wetSquares += (double) channels[ch][i] * (double) channels[ch][i];
                drySquares += (double) delayed[i] * (double) delayed[i];
            }
        }
        const auto count = (double) juce::jmax (1, numChannels * numSamples);
        const auto rmsWet = std::sqrt (wetSquares / count);
        const auto rmsDry = std::sqrt (drySquares / count);
        const auto levelMatch = (float) (rmsWet > 1.0e-8 ? rmsDry / rmsWet : 1.0);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto* delayed = delayedDryBuffer.getReadPointer (ch);
            for (int i = 0; i < numSamples; ++i)
                channels[ch][i] = levelMatch * channels[ch][i] - delayed[i];
        }
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto wetAmount = mixSmoothed.getNextValue();
        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = delayedDryBuffer.getSample (ch, i) * (1.0f - wetAmount)
                              + channels[ch][i] * wetAmount;
    }
}

//==============================================================================
juce::String OvloAudioProcessor::formatDeferredLog (const LogBuffer::DeferredEntry& entry)
{
    const auto value = entry.value;
    switch ((DeferredLog) entry.code)
    {
        case DeferredLog::morph: return "Morph parameter changed: " + juce::String (value);
        case DeferredLog::gainScale: return "Intensity parameter changed: " + juce::String (value);
        case DeferredLog::qScale: return "Sharpness parameter changed: " + juce::String (value);
        case DeferredLog::driveScale: return "Drive parameter changed: " + juce::String (value);
        case DeferredLog::inputGain:
            return "Input Gain parameter changed: " + juce::String (value) + " dB";
        case DeferredLog::outputGain:
            return "Output Gain parameter changed: " + juce::String (value) + " dB";
        case DeferredLog::mix: return "Mix parameter changed: " + juce::String (value) + "%";
        case DeferredLog::oversamplingFactor:
            return "Oversampling Factor parameter changed: "
                   + juce::String (juce::roundToInt (value));
        case DeferredLog::highpassFreq:
            return "Highpass Freq parameter changed: " + juce::String (value) + " Hz";
        case DeferredLog::lowpassFreq:
            return "Lowpass Freq parameter changed: " + juce::String (value) + " Hz";
        case DeferredLog::highpassSlope:
            return "Highpass Slope parameter changed: "
                   + choiceText (Parameters::slopeChoices, value);
        case DeferredLog::lowpassSlope:
            return "Lowpass Slope parameter changed: "
                   + choiceText (Parameters::slopeChoices, value);
        case DeferredLog::bypass: return "Bypass parameter changed: " + onOff (value);
        case DeferredLog::delta: return "Delta parameter changed: " + onOff (value);
        case DeferredLog::scaleKey:
            return "Scale Key parameter changed: "
                   + choiceText (Parameters::scaleKeyChoices, value);
        case DeferredLog::scaleType:
            return "Scale Type parameter changed: "
                   + choiceText (Parameters::scaleTypeChoices, value);
    }
    return {};
}

void OvloAudioProcessor::logParameterChange (DeferredLog code, float value)
{
    const LogBuffer::DeferredEntry entry { (int) code, value };

    // Host automation may arrive on the audio thread, where no string may be built.
    if (juce::MessageManager::existsAndIsCurrentThread())
        logBuffer.append (formatDeferredLog (entry));
    else
        logBuffer.appendDeferred (entry);
}

void OvloAudioProcessor::parameterChanged (const juce::String& parameterID, float value)
{
    const auto index = std::find_if (Parameters::listenedParameters.begin(),
                                     Parameters::listenedParameters.end(),
                                     [&] (const auto* id) { return id->getParamID() == parameterID; })
                       - Parameters::listenedParameters.begin();
    if (index >= (int) Parameters::listenedParameters.size())
        return;

    const auto code = (DeferredLog) index;
    logParameterChange (code, value);

    switch (code)
    {
        case DeferredLog::morph:
            morphValue = value;
            updateEQFromMorph (effectiveMorph(), false);
            break;
        case DeferredLog::gainScale:
            gainScaleValue = value;
            updateEQFromMorph (effectiveMorph(), false);
            break;
        case DeferredLog::qScale:
            qScaleValue = value;
            updateEQFromMorph (effectiveMorph(), false);
            break;
        case DeferredLog::driveScale:
            driveScaleValue = value;
            eq.setDriveScale (value);
            break;
        case DeferredLog::oversamplingFactor:
        {
            eq.setOversamplingChoice (juce::roundToInt (value));
            const auto latency = currentLatencySamples();
            dryDelaySamples = juce::jlimit (0, maxDryDelay, (int) latency);
            reportedLatency = (int) latency;
            if (juce::MessageManager::existsAndIsCurrentThread())
                setLatencySamples (reportedLatency);
            break;
        }
        case DeferredLog::inputGain: rampTargets.inputGain = decibelsToGain (value); break;
        case DeferredLog::outputGain: rampTargets.outputGain = decibelsToGain (value); break;
        case DeferredLog::mix: rampTargets.mix = value / 100.0f; break;
        case DeferredLog::highpassFreq: rampTargets.highpassFreq = value; break;
        case DeferredLog::lowpassFreq: rampTargets.lowpassFreq = value; break;
        case DeferredLog::highpassSlope: highpassSlopeIndex = juce::roundToInt (value); break;
        case DeferredLog::lowpassSlope: lowpassSlopeIndex = juce::roundToInt (value); break;
        case DeferredLog::bypass:
        case DeferredLog::delta: break;
        case DeferredLog::scaleKey:
            scaleKeyValue = juce::roundToInt (value);
            updateEQFromMorph (morphValue, false);
            break;
        case DeferredLog::scaleType:
            scaleTypeValue = juce::roundToInt (value);
            updateEQFromMorph (morphValue, false);
            break;
    }
}

void OvloAudioProcessor::timerCallback()
{
    // Latency changes that arrived off the message thread are reported from here, because
    // telling the host is not safe on a real-time thread.
    if (getLatencySamples() != reportedLatency.load())
        setLatencySamples (reportedLatency);
}

//==============================================================================
void OvloAudioProcessor::loadPresetByName (const juce::String& name)
{
    if (name.isEmpty())
    {
        backendLog ("Preset cleared (no preset)");
        {
            const juce::SpinLock::ScopedLockType lock (presetNameLock);
            currentPresetName = {};
        }
        selectPreset (nullptr);
        presetChanged = true;
        return;
    }

    {
        const juce::SpinLock::ScopedLockType lock (presetNameLock);
        currentPresetName = name;
    }
    const auto* found = presetManager.findPresetByName (name);
    selectPreset (found != nullptr ? std::make_shared<const Preset> (*found) : nullptr);

    backendLog ("Preset loaded: " + name);
    CrashReporter::getInstance().addBreadcrumb ("Preset loaded: " + name);
    if (found != nullptr && found->isUsable())
        updateEQFromMorph (morphValue, true);
    presetChanged = true;
}

void OvloAudioProcessor::selectPreset (std::shared_ptr<const Preset> preset)
{
    currentPreset = preset;
    if (preset == nullptr)
        return; // the EQ keeps playing its last states

    // Room for every published point, reserved here so that publishing never allocates.
    {
        const juce::SpinLock::ScopedLockType lock (interpolatedStateLock);
        interpolatedState.ensureStorageAllocated (preset->numPoints);
    }

    std::shared_ptr<const Preset> previous;
    {
        const juce::SpinLock::ScopedLockType lock (morphSourceLock);
        previous = std::exchange (morphSource, std::move (preset));
    }
    previous.reset(); // freed here, after the swap, never by a reader
}

std::shared_ptr<const Preset> OvloAudioProcessor::getCurrentPreset() const
{
    return currentPreset;
}

float OvloAudioProcessor::effectiveMorph() const noexcept
{
    return juce::jlimit (0.0f, 127.0f, morphValue.load());
}

void OvloAudioProcessor::updateEQFromMorph (float morph, bool immediate)
{
    // The message thread may wait for the locks; every other thread, the audio thread among them,
    // only tries them and leaves the update for the next block when one is busy.
    const auto mayWait = juce::MessageManager::existsAndIsCurrentThread();

    std::array<BandValues, MultiBandEQ::maxBands> bands;
    auto numPlayed = 0;
    {
        const HeldSpinLock source (morphSourceLock, mayWait);
        if (! source.isHeld())
        {
            morphUpdatePending = true;
            return;
        }

        const auto* preset = morphSource.get();
        if (preset == nullptr || ! preset->isUsable())
            return;

        const auto position = morphPosition (morph, preset->states.size());
        const auto key = scaleKeyValue.load();
        const auto scale = scaleTypeValue.load();
        const MorphScalers scalers { juce::jlimit (0.0f, 3.0f, gainScaleValue.load()),
                                     std::pow (2.0f, juce::jlimit (-3.0f, 3.0f, qScaleValue.load())) };
        numPlayed = juce::jmin (preset->numPoints, MultiBandEQ::maxBands);

        const HeldSpinLock published (interpolatedStateLock, mayWait);
        if (published.isHeld())
            interpolatedState.clearQuick();
        else
            morphUpdatePending = true; // the page is copying the points: publish them next block

        for (int point = 0; point < preset->numPoints; ++point)
        {
            const auto band = interpolatePoint (*preset, point, position, key, scale, scalers);
            if (point < numPlayed)
                bands[(size_t) point] = band;
            if (published.isHeld()) // within the capacity reserved by selectPreset
                interpolatedState.add ({ band.freq, band.q, band.gain, band.drive, band.satTypeFrom });
        }
        if (published.isHeld())
            interpolatedStateChanged = true;
    }

    const auto driveScale = juce::jlimit (0.0f, 3.0f, driveScaleValue.load());
    eq.updateBands (bands.data(), numPlayed, numPlayed, driveScale, immediate);
}

bool OvloAudioProcessor::takeInterpolatedStateIfChanged (juce::Array<EQPoint>& destination)
{
    if (! interpolatedStateChanged.load())
        return false;

    const juce::SpinLock::ScopedTryLockType lock (interpolatedStateLock);
    if (! lock.isLocked())
        return false;

    interpolatedStateChanged = false;
    destination = interpolatedState;
    return true;
}

juce::String OvloAudioProcessor::getCurrentPresetName() const
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    return currentPresetName;
}

void OvloAudioProcessor::setEditorSize (int width, int height) noexcept
{
    editorWidth = width;
    editorHeight = height;
}

//==============================================================================
void OvloAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = apvts.copyState();
    state.setProperty ("currentPresetName", getCurrentPresetName(), nullptr);
    state.setProperty ("editorWidth", editorWidth, nullptr);
    state.setProperty ("editorHeight", editorHeight, nullptr);
    state.setProperty ("modulationSidebarCollapsed", modulationSidebarCollapsed, nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OvloAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    stateRestored = true;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    const auto tree = juce::ValueTree::fromXml (*xml);
    {
        const juce::SpinLock::ScopedLockType lock (presetNameLock);
        currentPresetName = tree.getProperty ("currentPresetName", juce::String()).toString();
    }

    const auto restoreDimension = [] (int value, int fallback, int minimum)
    { return value < 100 ? fallback : juce::jmax (value, minimum); };
    editorWidth = restoreDimension (tree.getProperty ("editorWidth", 1024), 1024, 500);
    editorHeight = restoreDimension (tree.getProperty ("editorHeight", 768), 768, 300);
    modulationSidebarCollapsed = tree.getProperty ("modulationSidebarCollapsed", true);

    apvts.replaceState (tree);

    const auto restoredName = getCurrentPresetName();
    if (restoredName.isNotEmpty())
    {
        if (const auto* preset = presetManager.findPresetByName (restoredName))
        {
            selectPreset (std::make_shared<const Preset> (*preset));
            backendLog ("Restored preset: " + restoredName);
            updateEQFromMorph (morphValue, true);
        }
        else
        {
            selectPreset (nullptr);
        }
    }

    juce::Component::SafePointer<juce::AudioProcessorEditor> editor (getActiveEditor());
    const auto resize = [editor, width = editorWidth, height = editorHeight]
    {
        if (editor != nullptr)
            editor->setSize (width, height);
    };
    if (juce::MessageManager::existsAndIsCurrentThread())
        resize();
    else
        juce::MessageManager::callAsync (resize);
}

} // namespace Ovlo
