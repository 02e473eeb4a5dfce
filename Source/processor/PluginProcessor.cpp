/*
 * The host's audio processor for the plug-in: the constructor builds the undoable parameter tree,
 * subscribes to each reacting parameter and starts a 20 Hz timer, and prepareToPlay sizes the
 * render path, spectrum tap and modulation engine and reports the oversampling latency. Each block
 * applies any pending morph update, runs the modulators, follows the band solo and renders between
 * the input and output level taps. Preset choices go through selectPreset, which updates the name,
 * the selected preset and the user preset under one spin lock and hands the preset to the morph
 * player. Saving writes the parameter tree with the preset name, editor layout, view, modulators
 * and any user preset as XML, and restoring reads them back; a user preset the state lacks is
 * looked up on another thread and taken up by the timer.
 */
#include "processor/PluginProcessor.h"

#include "crash/CrashReporter.h"
#include "modulation/ModulationState.h"
#include "processor/StateBlob.h"

#include <utility>

namespace Ovlo
{
namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

// The parameters are built from the layout before it is moved into apvts, so the non-owning
// pointers in params stay valid once the tree owns them; saturation plays only in the pro edition.
OvloAudioProcessor::OvloAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                        Edition editionToBuild)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , edition (editionToBuild)
    , params (layout, editionToBuild == Edition::pro)
    , apvts (*this, &undoManager, "STATE", std::move (layout))
    , logBuffer (&ParameterReactions::formatLogLine)
    , reactions ({ morphPlayer, renderPath, [this] (int latency) { reportLatency (latency); } },
                 logBuffer)
{
    // The render path gets the saturation switch and the stored oversampling choice before any
    // preparation, so the first prepare starts from them.
    renderPath.getEQ().setSaturationEnabled (edition == Edition::pro);
    renderPath.setOversamplingChoice (params.oversamplingFactor->getIndex());
    CrashReporter::getInstance().initialise (OVLO_VERSION_STRING, __DATE__);

    // One listener per reacting parameter; the destructor removes the same set, so the two loops
    // must stay alike.
    for (int i = 0; i < ParameterReactions::numReactions; ++i)
        apvts.addParameterListener (ParameterReactions::parameterAt (i).getParamID(), this);

    // The timer hands off latency changes made off the message thread and selects user presets
    // found by the lookup thread.
    startTimerHz (20);
}

OvloAudioProcessor::~OvloAudioProcessor()
{
    // The timer stops first so its callback cannot run while the listeners are being removed.
    stopTimer();
    for (int i = 0; i < ParameterReactions::numReactions; ++i)
        apvts.removeParameterListener (ParameterReactions::parameterAt (i).getParamID(), this);
}

const juce::String OvloAudioProcessor::getName() const { return productName (edition); }

bool OvloAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();
    if (! isMonoOrStereo (mainOutput))
        return false;

    // The main input must match the main output, so mono in with stereo out is refused.
    if (layouts.getMainInputChannelSet() != mainOutput)
        return false;

    // The side-chain is optional: disabled, mono or stereo passes, so stereo main with a mono
    // side-chain is accepted and a six-channel side-chain is refused.
    if (layouts.inputBuses.size() > 1)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);
        if (! sidechain.isDisabled() && ! isMonoOrStereo (sidechain))
            return false;
    }
    return true;
}

//==============================================================================
void OvloAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
    // With no channels nothing is prepared and preparedSampleRate stays 0, so runModulation keeps
    // returning early.
    if (numChannels == 0)
        return;

    renderPath.setOversamplingChoice (params.oversamplingFactor->getIndex());
    // A block size of 0 from the host becomes 1.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock),
                                        (juce::uint32) numChannels };
    renderPath.prepare (spec, readRenderSettings());
    spectrumTap.prepare (spec);
    modulationEngine.prepare (sampleRate, (int) spec.maximumBlockSize);
    preparedSampleRate = sampleRate;

    const auto latency = renderPath.getOversamplingLatency();
    // reportedLatency gets the same value the host is told, so the timer sees nothing to resend;
    // for example, 64 samples at 48000 Hz logs 1.33 ms.
    reportedLatency = (int) latency;
    setLatencySamples (reportedLatency);
    backendLog ("Oversampling latency: " + juce::String (latency) + " samples ("
                + juce::String (latency * 1000.0 / sampleRate, 2) + " ms at "
                + juce::String (sampleRate) + " Hz)");

    // A preset that is already selected is recomputed for the new preparation; otherwise the
    // default is chosen only if nothing was restored.
    if (currentPreset != nullptr)
        morphPlayer.updateEQFromMorph (morphPlayer.getMorph(), true, MayWait::no);
    else
        selectDefaultPresetIfNothingPlays();
}

void OvloAudioProcessor::selectDefaultPresetIfNothingPlays()
{
    // stateRestored is set by any setStateInformation call, so a restored project that named no
    // preset never gets the default.
    if (stateRestored || getCurrentPreset() != nullptr)
        return;

    // If the library has no preset of the default name, nothing is selected and nothing is logged.
    if (const auto* preset = presetManager.findPresetByName (kDefaultPresetName))
    {
        setCurrentPresetName (kDefaultPresetName);
        selectPreset (std::make_shared<const Preset> (*preset));
        morphPlayer.updateEQFromMorph (morphPlayer.getMorph(), true, MayWait::no);
        backendLog ("Loaded default preset: " + kDefaultPresetName);
    }
}

void OvloAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // The order matters: the pending morph update first, then modulation and the solo, then the
    // render path with a parameter snapshot taken for this block.
    morphPlayer.applyPendingUpdate();
    runModulation (buffer);
    followSoloedPoint();
    const auto numSamples = buffer.getNumSamples();
    // The pointers are taken once; after renderPath.process the output tap reads the same buffer
    // channels, now holding the rendered block.
    const auto* const* channels = buffer.getArrayOfReadPointers();
    // Only the main bus is metered, clamped to the buffer's channel count, so side-chain channels
    // never reach the input meter.
    inputLevels.push (channels, juce::jmin (getMainBusNumInputChannels(), buffer.getNumChannels()),
                      numSamples);
    renderPath.process (buffer, getTotalNumInputChannels(), getTotalNumOutputChannels(),
                        readRenderSettings());
    outputLevels.push (
        channels, juce::jmin (getMainBusNumOutputChannels(), buffer.getNumChannels()), numSamples);
}

// The modulators run before the audio, bypassed or not, so that leaving bypass resumes from the
// current modulated targets.
void OvloAudioProcessor::runModulation (const juce::AudioBuffer<float>& buffer) noexcept
{
    // Before the first preparation there is no sample rate for the clock, so the modulators stay
    // idle.
    if (preparedSampleRate <= 0.0)
        return;

    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            modulationEngine.captureTransport (*position);

    // Followers hear the input as the host delivered it; the side-chain only when it is there.
    const auto numChannels = buffer.getNumChannels();
    // For example, a 4-channel buffer with the side-chain starting at channel 2 gives 2 side-chain
    // channels, a 3-channel buffer gives 1, and a start past the end gives 0, so the follower then
    // gets a null pointer.
    const auto mainChannels = juce::jmin (getChannelCountOfBus (true, 0), numChannels);
    const auto sidechainStart = getChannelIndexInProcessBlockBuffer (true, 1, 0);
    const auto sidechainChannels =
        getBusCount (true) > 1 ? juce::jlimit (0, juce::jmax (0, numChannels - sidechainStart),
                                               getChannelCountOfBus (true, 1))
                               : 0;
    const auto* const* channels = buffer.getArrayOfReadPointers();
    modulationEngine.processEnvelopeFollowers (
        channels, mainChannels, sidechainChannels > 0 ? channels + sidechainStart : nullptr,
        sidechainChannels, buffer.getNumSamples());

    // The clock yields an elapsed time only when a control-rate step falls in this block; the EQ
    // is recomputed from the modulated morph only if a target changes the sound, and MayWait::no
    // keeps the audio thread from waiting.
    if (const auto elapsed = modulationClock.advance (buffer.getNumSamples(), preparedSampleRate))
    {
        modulationEngine.tick (*elapsed);
        if (modulationEngine.hasSoundTargets())
            morphPlayer.updateEQFromMorph (morphPlayer.effectiveMorph(), false, MayWait::no);
    }
}

bool OvloAudioProcessor::setSoloedPoint (int point) noexcept
{
    // Any negative index is accepted and stored as -1, so -5 ends the solo; a non-negative index
    // is refused unless the morph player plays that point.
    if (point >= 0 && ! morphPlayer.playedPoint (point).has_value())
        return false;

    soloedPoint = juce::jmax (-1, point);
    return true;
}

void OvloAudioProcessor::followSoloedPoint() noexcept
{
    auto& solo = renderPath.getSolo();
    // The value is read once so that the compare-exchange below can tell whether the page changed
    // it in the meantime.
    auto point = soloedPoint.load();
    if (point < 0)
    {
        solo.stop();
        return;
    }

    if (const auto played = morphPlayer.playedPoint (point))
    {
        solo.listen (played->freq, played->q, played->filterType);
        return;
    }

    soloedPoint.compare_exchange_strong (point, -1); // unless the page chose another meanwhile
    solo.stop();
}

RenderSettings OvloAudioProcessor::readRenderSettings() const noexcept
{
    // A snapshot of the parameters for one block, read both on the audio thread and from
    // prepareToPlay.
    RenderSettings settings;
    settings.inputGainDb = params.inputGain->get();
    settings.outputGainDb = params.outputGain->get();
    settings.mixPercent = params.mix->get();
    settings.highpassFrequency = params.highpassFreq->get();
    settings.lowpassFrequency = params.lowpassFreq->get();
    settings.highpassSlope = params.highpassSlope->getIndex();
    settings.lowpassSlope = params.lowpassSlope->getIndex();
    settings.highpassEnabled = params.highpassEnabled->get();
    settings.lowpassEnabled = params.lowpassEnabled->get();
    settings.bypass = params.bypass->get();
    settings.delta = params.delta->get();
    return settings;
}

//==============================================================================
void OvloAudioProcessor::parameterChanged (const juce::String& parameterID, float value)
{
    // Called on whichever thread changed the parameter; the reactions decide what each change
    // drives.
    reactions.react (parameterID, value);
}

void OvloAudioProcessor::reportLatency (int latency)
{
    reportedLatency = latency;
    // Off the message thread only the atomic is set, and the 20 Hz timer tells the host within
    // about 50 ms.
    if (juce::MessageManager::existsAndIsCurrentThread())
        setLatencySamples (latency);
}

void OvloAudioProcessor::timerCallback()
{
    // Latency changes that arrived off the message thread are reported from here, because
    // telling the host is not safe on a real-time thread.
    if (getLatencySamples() != reportedLatency.load())
        setLatencySamples (reportedLatency);

    selectFoundUserPreset();
}

//==============================================================================
void OvloAudioProcessor::loadPresetByName (const juce::String& name)
{
    // A pending folder lookup is cancelled so a late result cannot replace an explicit choice.
    userPresetLookup.cancel();

    if (name.isEmpty())
    {
        backendLog ("Preset cleared (no preset)");
        setCurrentPresetName ({});
        selectPreset (nullptr);
        presetChanged = true;
        return;
    }

    setCurrentPresetName (name);
    const auto* found = presetManager.findPresetByName (name);
    // An unknown name keeps the name but selects no preset, so the EQ is not recomputed.
    selectPreset (found != nullptr ? std::make_shared<const Preset> (*found) : nullptr);

    backendLog ("Preset loaded: " + name);
    CrashReporter::getInstance().addBreadcrumb ("Preset loaded: " + name);
    // The EQ is recomputed only for a found, usable preset; MayWait::yes because this runs on the
    // message thread.
    if (found != nullptr && found->isUsable())
        morphPlayer.updateEQFromMorph (morphPlayer.getMorph(), true, MayWait::yes);
    presetChanged = true;
}

void OvloAudioProcessor::loadPresetCopy (const juce::String& name,
                                         std::shared_ptr<const Preset> preset)
{
    // An empty name with a preset still goes on and plays the preset under the empty name.
    if (name.isEmpty() && preset == nullptr)
    {
        loadPresetByName ({});
        return;
    }

    userPresetLookup.cancel();
    setCurrentPresetName (name);
    const auto usable = preset != nullptr && preset->isUsable();
    // The copy counts as a user preset, and so is saved into the state, only when its name is not
    // in the library.
    selectPreset (std::move (preset), presetManager.findPresetByName (name) == nullptr);

    backendLog ("Preset loaded: " + name);
    CrashReporter::getInstance().addBreadcrumb ("Preset loaded: " + name);
    if (usable)
        morphPlayer.updateEQFromMorph (morphPlayer.getMorph(), true, MayWait::yes);
    presetChanged = true;
}

void OvloAudioProcessor::playWorkingPreset (bool play)
{
    const auto& working = presetManager.getWorkingPreset();
    // A fresh immutable copy is made on every call; null hands playback back to the selected
    // preset.
    morphPlayer.playEditPreset (
        play && working.isOpen() ? std::make_shared<const Preset> (working.preset()) : nullptr);
}

void OvloAudioProcessor::selectPreset (std::shared_ptr<const Preset> preset, bool isUserPreset)
{
    {
        // The lock covers only the pointer updates, so morphPlayer.play never runs under the spin
        // lock.
        const juce::SpinLock::ScopedLockType lock (presetNameLock);
        currentPreset = preset;
        selectedUserPreset = isUserPreset ? preset : nullptr;
    }
    morphPlayer.play (std::move (preset));
}

std::shared_ptr<const Preset> OvloAudioProcessor::getCurrentPreset() const
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    return currentPreset;
}

std::shared_ptr<const Preset> OvloAudioProcessor::getSelectedUserPreset() const
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    return selectedUserPreset;
}

void OvloAudioProcessor::setCurrentPresetName (const juce::String& name)
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    currentPresetName = name;
}

juce::String OvloAudioProcessor::getCurrentPresetName() const
{
    const juce::SpinLock::ScopedLockType lock (presetNameLock);
    return currentPresetName;
}

const juce::String OvloAudioProcessor::getProgramName (int index)
{
    // There is only program 0; any other index gets an empty name.
    if (index != 0)
        return {};

    const auto name = getCurrentPresetName();
    return name.isNotEmpty() ? name : juce::String ("Default");
}

void OvloAudioProcessor::setEditorSize (int width, int height) noexcept
{
    editorWidth = width;
    editorHeight = height;
}

ViewSettings OvloAudioProcessor::getViewSettings() const
{
    const juce::SpinLock::ScopedLockType lock (viewSettingsLock);
    return viewSettings;
}

void OvloAudioProcessor::setViewSettings (const ViewSettings& settings)
{
    const juce::SpinLock::ScopedLockType lock (viewSettingsLock);
    viewSettings = settings;
}

//==============================================================================
juce::ValueTree OvloAudioProcessor::createStateTree()
{
    // copyState returns a copy, so the properties added below never enter the live parameter tree.
    auto state = apvts.copyState();
    state.setProperty ("currentPresetName", getCurrentPresetName(), nullptr);
    state.setProperty ("editorWidth", editorWidth, nullptr);
    state.setProperty ("editorHeight", editorHeight, nullptr);
    state.setProperty ("modulationSidebarCollapsed", modulationSidebarCollapsed, nullptr);
    // Only a project whose view differs from the defaults carries them.
    if (const auto view = getViewSettings(); view.isDefault())
        state.removeProperty ("viewSettings", nullptr);
    else
        state.setProperty ("viewSettings", view.toJson(), nullptr);
    // On one line: a line break in an attribute is written as a character reference.
    state.setProperty ("modulationState", juce::JSON::toString (modulationEngine.toVar(), true),
                       nullptr);

    // A user preset travels with the project, so reopening it never needs the user presets
    // folder (the modulation is already in the state).
    if (auto userPreset = getSelectedUserPreset();
        userPreset != nullptr && userPreset->name == getCurrentPresetName())
    {
        auto kept = *userPreset;
        kept.modulation = juce::var();
        state.setProperty ("userPreset", presetManager.presetToJson (kept, true), nullptr);
    }
    return state;
}

void OvloAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = createStateTree();
    // The comparison is written only into the saved data, not into createStateTree, which
    // restoreSetting also reads.
    compareSlots.writeTo (state);

    // If no XML can be made, destData is left untouched.
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OvloAudioProcessor::restorePreset (const juce::String& name, const juce::ValueTree& state)
{
    // A library preset wins over a user preset of the same name.
    if (const auto* preset = presetManager.findPresetByName (name))
    {
        backendLog ("Restored preset: " + name);
        selectPreset (std::make_shared<const Preset> (*preset));
        return;
    }

    // The previous preset stops at once, so nothing stale plays while a user preset is fetched or
    // when none is found.
    selectPreset (nullptr);

    // A project that played a user preset (only the full edition loads them) gets it back, or it
    // would reopen with a different sound: from the state, or for a project saved before states
    // kept it, from the user presets folder, read on a thread of its own so that the host's
    // restore never waits on the folder.
    if (edition != Edition::pro)
        return;

    const auto document = state.getProperty ("userPreset", juce::String()).toString();
    if (document.isNotEmpty())
    {
        auto kept = PresetManager::readUserPresetDocument (document);
        // A kept document under another name is ignored and the folder lookup runs instead.
        if (kept.has_value() && kept->name == name)
        {
            kept->categoryPath = PresetManager::categoryPathOfDocument (document);
            backendLog ("Restored user preset: " + name);
            selectPreset (std::make_shared<const Preset> (std::move (*kept)), true);
            return;
        }
    }

    // The lookup runs on its own thread; timerCallback takes its result through
    // selectFoundUserPreset.
    userPresetLookup.start (name);
}

void OvloAudioProcessor::selectFoundUserPreset()
{
    auto found = userPresetLookup.takeFound();
    // A result is dropped if the current name changed since the lookup started.
    if (! found.has_value() || found->preset.name != getCurrentPresetName())
        return;

    backendLog ("Restored user preset: " + found->file.getFullPathName());
    selectPreset (std::make_shared<const Preset> (std::move (found->preset)), true);
    morphPlayer.updateEQFromMorph (morphPlayer.getMorph(), true, MayWait::yes);
    presetChanged = true;
}

void OvloAudioProcessor::restoreSetting (const juce::ValueTree& state)
{
    // A copy, because restoreSound rewrites invalid values in the tree it is given.
    auto tree = state.createCopy();
    restoreSound (tree, false);
    presetChanged = true;
}

void OvloAudioProcessor::restoreSound (juce::ValueTree& tree, bool isProject)
{
    StateBlob::replaceInvalidParameterValues (tree, apvts);
    // The name is set before the preset is restored, because restorePreset and the
    // getCurrentPresetName call below read it.
    setCurrentPresetName (tree.getProperty ("currentPresetName", juce::String()).toString());

    const auto modulationText = tree.getProperty ("modulationState", juce::String()).toString();
    if (modulationText.isNotEmpty())
    {
        // Without modulation text the modulators stay as they were; the log counts only LFO
        // modulators.
        modulationEngine.fromVar (ModulationState::parse (modulationText));
        modulatorsChanged = true; // an open page lists the restored modulators
        backendLog ("Restored modulation state with "
                    + juce::String (modulationEngine.getNumModulators (ModulatorKind::lfo))
                    + " modulators");
    }

    // A project starts a new undo history; a setting of the comparison is one step within it,
    // so the history must stay. Either way the parameters follow the tree.
    if (isProject)
        apvts.replaceState (tree);
    else
        apvts.state = tree;

    const auto restoredName = getCurrentPresetName();
    if (restoredName.isNotEmpty())
    {
        restorePreset (restoredName, tree);
        // The EQ is recomputed only when a preset was selected right away; a folder lookup
        // recomputes it later from the timer.
        if (getCurrentPreset() != nullptr)
            morphPlayer.updateEQFromMorph (morphPlayer.getMorph(), true, MayWait::no);
    }
}

void OvloAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Set before any check, so even rejected data stops the default preset being chosen later; any
    // lookup still running is cancelled.
    stateRestored = true;
    userPresetLookup.cancel();

    // Damaged or hostile data (too large, nested too deeply for the XML reader) is ignored whole.
    const auto xml = StateBlob::readXml (data, sizeInBytes);
    // The root tag must be the tree's type, compared without case, or the data is ignored.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    // The comparison slots take their part of the tree before the sound is restored from it.
    compareSlots.takeFrom (tree);

    // The second argument matches each member's default size, 1024 by 768.
    editorWidth = StateBlob::restoreEditorDimension (tree.getProperty ("editorWidth"), 1024, 500);
    editorHeight = StateBlob::restoreEditorDimension (tree.getProperty ("editorHeight"), 768, 300);
    modulationSidebarCollapsed =
        StateBlob::restoreFlag (tree.getProperty ("modulationSidebarCollapsed"), true);
    setViewSettings (
        ViewSettings::parse (tree.getProperty ("viewSettings", juce::String()).toString()));

    restoreSound (tree, true);

    // An open page names what plays now: a host's preset or project arrives as a state.
    presetChanged = true;

    // The SafePointer makes a posted resize do nothing if the editor has been deleted; the size is
    // captured by value.
    juce::Component::SafePointer<juce::AudioProcessorEditor> editor (getActiveEditor());
    const auto resize = [editor, width = editorWidth, height = editorHeight]
    {
        if (editor != nullptr)
            editor->setSize (width, height);
    };
    // On the message thread the editor is resized now; from any other thread the resize is posted
    // to it.
    if (juce::MessageManager::existsAndIsCurrentThread())
        resize();
    else
        juce::MessageManager::callAsync (resize);
}

} // namespace Ovlo
