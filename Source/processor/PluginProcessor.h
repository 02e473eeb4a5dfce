#pragma once

#include "dsp/LevelTap.h"
#include "dsp/RenderPath.h"
#include "dsp/SpectrumTap.h"
#include "modulation/ControlRateClock.h"
#include "modulation/ModulationEngine.h"
#include "presets/PresetManager.h"
#include "presets/UserPresetLookup.h"
#include "processor/CompareSlots.h"
#include "processor/Edition.h"
#include "processor/LogBuffer.h"
#include "processor/MorphPlayer.h"
#include "processor/ParameterReactions.h"
#include "processor/Parameters.h"
#include "processor/PresetEditMode.h"
#include "processor/ViewSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace Ovlo
{
/** The factory preset that plays when nothing else has been chosen or restored. */
inline const juce::String kDefaultPresetName { "Basic 4-Band Morph" };

/** The audio processor the host creates. It owns the parameters and the parts that do the work
    (render path, spectrum tap, modulation engine, morph player, parameter reactions, preset
    library), answers the host, and keeps the selected preset, the modulators and the editor's
    state with the project.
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
    /** Selects the default preset, as preparing does, unless a preset plays or a state was
        restored: the standalone app opens its editor before preparing, or without it when it has
        no audio device. */
    void selectDefaultPresetIfNothingPlays();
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
    /** The one program is named after the preset that plays ("Default" when none does): hosts
        and validators show it, and a program without a name fails their checks. */
    const juce::String getProgramName (int index) override;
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

    /** Selects a preset that does not come from the library (a user preset) under `name`, as
        loadPresetByName does: logs, plays it unless it is unusable, raises presetChanged. An
        empty name with no preset clears the selection. Message thread. */
    void loadPresetCopy (const juce::String& name, std::shared_ptr<const Preset> preset);

    //==============================================================================
    // Preset editing (message thread)

    /** With `play` the EQ plays an immutable copy of the preset manager's working preset from
        the next morph update on, in place of the selected preset; the copy is replaced after every
        edit, so the audio thread never reads a preset that changes. Without, the selected preset
        plays again. */
    void playWorkingPreset (bool play);

    /** While set, the modulation offsets do not reach the EQ. */
    void setModulationSuspended (bool suspend) noexcept
    {
        morphPlayer.setModulationSuspended (suspend);
    }
    [[nodiscard]] bool isModulationSuspended() const noexcept
    {
        return morphPlayer.isModulationSuspended();
    }

    /** The morph position the EQ plays: "morph" moved by the morph offset unless suspended. */
    [[nodiscard]] float getEffectiveMorph() const noexcept { return morphPlayer.effectiveMorph(); }

    /** Copies the points the last morph update published when the lock is free (never waits). */
    [[nodiscard]] bool tryCopyInterpolatedState (juce::Array<EQPoint>& destination)
    {
        return morphPlayer.tryCopyInterpolatedState (destination);
    }

    /** The page's preset edit mode: whether it is on, the state being edited and whether the
        morph preview plays. */
    [[nodiscard]] PresetEditMode& getEditMode() noexcept { return editMode; }
    [[nodiscard]] const PresetEditMode& getEditMode() const noexcept { return editMode; }

    /** Recomputes the EQ for a morph position (0 to 127) from the playing preset, the scalers
        and the scale, and publishes the interpolated points (see MorphPlayer). Message thread: it
        may wait for the player's locks. */
    void updateEQFromMorph (float morph, bool immediate)
    {
        morphPlayer.updateEQFromMorph (morph, immediate, MayWait::yes);
    }

    /** The selected preset: the processor's own copy, so later library changes never leave it
        dangling. Null when none is selected or the name matched nothing. */
    [[nodiscard]] std::shared_ptr<const Preset> getCurrentPreset() const;

    /** Copies the interpolated points if they changed since the last copy and the lock is free
        (message thread; never waits). */
    [[nodiscard]] bool takeInterpolatedStateIfChanged (juce::Array<EQPoint>& destination)
    {
        return morphPlayer.takeInterpolatedStateIfChanged (destination);
    }

    void republishInterpolatedState() noexcept { morphPlayer.republishInterpolatedState(); }

    /** The spectra (64 levels in dB each); see SpectrumTap::copySpectra. */
    bool copySpectra (std::vector<float>& input, std::vector<float>& output, bool wait)
    {
        return spectrumTap.copySpectra (input, output, wait);
    }

    /** The 512-level spectra; see SpectrumTap::copyDetailSpectra. */
    bool copyDetailSpectra (std::vector<float>& input, std::vector<float>& output)
    {
        return spectrumTap.copyDetailSpectra (input, output);
    }

    /** Spectra are computed only while something consumes them: an open editor (counted by
        these two calls) or a spectrum request within the last second. */
    void addSpectrumViewer() noexcept { spectrumTap.addViewer(); }
    void removeSpectrumViewer() noexcept { spectrumTap.removeViewer(); }
    void noteSpectrumRequest() noexcept { spectrumTap.noteRequest(); }

    [[nodiscard]] PresetManager& getPresetManager() noexcept { return presetManager; }
    [[nodiscard]] ModulationEngine& getModulationEngine() noexcept { return modulationEngine; }

    [[nodiscard]] Edition getEdition() const noexcept { return edition; }
    [[nodiscard]] juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return apvts; }
    [[nodiscard]] const Parameters& getTypedParameters() const noexcept { return params; }
    [[nodiscard]] juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    [[nodiscard]] juce::String getCurrentPresetName() const;
    [[nodiscard]] int getEditorWidth() const noexcept { return editorWidth; }
    [[nodiscard]] int getEditorHeight() const noexcept { return editorHeight; }
    void setEditorSize (int width, int height) noexcept;
    [[nodiscard]] bool isModulationSidebarCollapsed() const noexcept
    {
        return modulationSidebarCollapsed;
    }
    void setModulationSidebarCollapsed (bool collapsed) noexcept
    {
        modulationSidebarCollapsed = collapsed;
    }

    /** The page's display and zoom choices kept with the project. Any thread. */
    [[nodiscard]] ViewSettings getViewSettings() const;
    void setViewSettings (const ViewSettings& settings);

    /** Raised when a preset was selected or cleared; the page's event feed takes it. */
    [[nodiscard]] bool takePresetChanged() noexcept { return presetChanged.exchange (false); }
    [[nodiscard]] bool isPresetChangePending() const noexcept { return presetChanged.load(); }

    /** Raised when the modulators were replaced (a restore, an undo), so an open page lists them
        again; the page's event feed takes it. */
    void noteModulatorsChanged() noexcept { modulatorsChanged = true; }
    [[nodiscard]] bool takeModulatorsChanged() noexcept
    {
        return modulatorsChanged.exchange (false);
    }
    [[nodiscard]] bool isModulatorsChangePending() const noexcept
    {
        return modulatorsChanged.load();
    }

    //==============================================================================
    // Band solo: how the page listens to one band. Never saved and never a parameter.

    /** Plays only the region of a point of the playing preset (0-based), or everything again
        with -1 (as does any negative index); false, changing nothing, for a point the EQ does
        not play. Any thread. */
    bool setSoloedPoint (int point) noexcept;
    /** The point listened to, -1 for none. A preset with fewer points ends the solo. */
    [[nodiscard]] int getSoloedPoint() const noexcept { return soloedPoint.load(); }

    //==============================================================================
    // A/B comparison (message thread)

    [[nodiscard]] CompareSlots& getCompareSlots() noexcept { return compareSlots; }

    /** The state tree a project keeps, without the comparison: parameters, preset, editor
        layout, modulators. */
    [[nodiscard]] juce::ValueTree createStateTree();

    /** Plays a setting from a state tree as a project restore does, but keeps the undo history
        and the editor's layout. */
    void restoreSetting (const juce::ValueTree& state);

    /** Whether the output limiter acted in the last block. */
    [[nodiscard]] bool isLimiterActive() const noexcept { return renderPath.isLimiting(); }

    /** The main input's and the output's levels since the last take, for the meters. */
    [[nodiscard]] LevelTap::Reading takeInputLevels() noexcept { return inputLevels.take(); }
    [[nodiscard]] LevelTap::Reading takeOutputLevels() noexcept { return outputLevels.take(); }

private:
    friend struct ProcessorTestAccess; // tests/support: what a test checks beyond the public API

    void runModulation (const juce::AudioBuffer<float>& buffer) noexcept;
    /** Hands the soloed point's playing values to the render path's solo. */
    void followSoloedPoint() noexcept;
    /** Restores the sound of a state tree (not the editor's layout): modulators, parameters
        (replacing the undo history only for a project) and preset. */
    void restoreSound (juce::ValueTree& tree, bool isProject);
    /** Plays `preset`; a user preset (not from the library) is also kept in the saved state. */
    void selectPreset (std::shared_ptr<const Preset> preset, bool isUserPreset = false);
    /** Selects the preset a saved state names: the library's first of that name, else (full
        edition) the user preset the state keeps, else the user presets folder's, which is looked
        up on a thread of its own and selected from the timer once found; logs which one. */
    void restorePreset (const juce::String& name, const juce::ValueTree& state);
    /** Selects a user preset found after a restore, unless another preset was chosen since. */
    void selectFoundUserPreset();
    /** The selected preset when it is not a library preset (a user preset), else null. */
    [[nodiscard]] std::shared_ptr<const Preset> getSelectedUserPreset() const;
    void setCurrentPresetName (const juce::String& name);
    [[nodiscard]] RenderSettings readRenderSettings() const noexcept;
    void reportLatency (int latency);
    void timerCallback() override;

    const Edition edition;

    // Declared before the tree, which keeps a pointer to it, so it outlives the tree.
    juce::UndoManager undoManager;
    Parameters params;
    juce::AudioProcessorValueTreeState apvts;

    LogBuffer logBuffer;
    SpectrumTap spectrumTap;
    RenderPath renderPath { spectrumTap };
    LevelTap inputLevels, outputLevels;
    ModulationEngine modulationEngine;
    ControlRateClock modulationClock;
    double preparedSampleRate = 0.0; // 0 until the first preparation
    MorphPlayer morphPlayer { renderPath.getEQ(), modulationEngine };
    ParameterReactions reactions;
    std::atomic<int> reportedLatency { 0 };

    PresetManager presetManager;
    mutable juce::SpinLock presetNameLock;
    juce::String currentPresetName;
    std::shared_ptr<const Preset> currentPreset;
    std::shared_ptr<const Preset> selectedUserPreset; // kept in the saved state
    UserPresetLookup userPresetLookup;

    PresetEditMode editMode;
    std::atomic<bool> presetChanged { false };
    std::atomic<bool> modulatorsChanged { false };
    std::atomic<int> soloedPoint { -1 };
    CompareSlots compareSlots { *this };

    mutable juce::SpinLock viewSettingsLock;
    ViewSettings viewSettings;

    int editorWidth = 1024, editorHeight = 768;
    bool modulationSidebarCollapsed = true;
    bool stateRestored = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OvloAudioProcessor)
};

} // namespace Ovlo
