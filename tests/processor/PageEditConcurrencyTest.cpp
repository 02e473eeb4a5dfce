#include "editor/EditorTestSupport.h"

#include <thread>

using namespace Ovlo;

namespace
{
/** The page's native functions of one processor, called as the bridge calls them on the
    message thread. */
class PageFunctions
{
public:
    explicit PageFunctions (OvloAudioProcessor& processor)
        : options (withNativeFunctions (web::WebBrowserOptions(), processor))
    {
        for (const auto& [name, handler] : options.getNativeFunctions())
            handlers[name.toString()] = handler;
    }

    juce::var operator() (const juce::String& name, const juce::Array<juce::var>& args = {})
    {
        juce::var result;
        handlers.at (name) (args, [&result] (juce::var value) { result = value; });
        return result;
    }

private:
    web::WebBrowserOptions options;
    std::map<juce::String, web::WebBrowserOptions::NativeFunction> handlers;
};
} // namespace

// The audio thread renders with an LFO on morph (so every control tick runs a morph update) while
// the page edits the working preset with live preview, saves it (removing library entries),
// loads factory and user presets, solos bands, switches and copies the A/B settings, and walks
// the undo history; a host thread automates the
// scalers. The audio thread must never read a preset list while it changes or after it was
// freed. Run under ThreadSanitizer in CI (build-tsan).
TEST (PageEditConcurrency, EditsSavesLoadsAndUndoWhileAnLfoMovesMorph)
{
    const test::TemporaryHome home;
    const auto processor = test::makeProcessor();
    PageFunctions page (*processor);
    processor->prepareToPlay (48000.0, 64);

    const auto lfo = (int) page ("addModulator");
    page ("setModulatorConfig", { lfo, 20.0, 0, 3, 1, false, 0, 0, true });
    page ("addModulatorTarget", { lfo, "morph", 1.0 });
    page ("addModulatorTarget", { lfo, "q", 0.3 });

    std::atomic<bool> running { true };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            juce::MidiBuffer midi;
            auto buffer = test::makeNoise (2, 64, 0.5f);
            for (int block = 0; running; ++block)
            {
                processor->processBlock (buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    if (! std::isfinite (buffer.getSample (ch, 63)))
                        allFinite = false;
                buffer = test::makeNoise (2, 64, 0.5f, block);
                ++blocks;
            }
        });

    std::thread host (
        [&]
        {
            juce::Random random (3);
            while (running)
            {
                for (const auto* id : { &ID::morph, &ID::gainScale, &ID::qScale })
                    processor->getParameterTree()
                        .getParameter (id->getParamID())
                        ->setValueNotifyingHost (random.nextFloat());
                std::this_thread::yield();
            }
        });

    juce::Random random (4);
    juce::String userPresetPath;
    int step = 0;
    // Twelve rounds of every page action, and on until the audio thread has rendered a while: an
    // audio thread that waited for the page would stall the loop (and the test's timeout fires).
    for (; step < 96 || blocks < 2000; ++step)
    {
        const auto library = page ("getPresetNames");
        const auto name = library[random.nextInt (library.size())]["name"];

        switch (step % 8)
        {
            case 0:
                page ("enterEditMode", { name });
                break;
            case 1:
                page ("saveUserPreset", { "Stress" }); // removes the library entry just opened
                break;
            case 2:
                page ("createNewPreset", { "Draft " + juce::String (step % 3), 2 + step % 15 });
                page ("enterEditMode");
                break;
            case 3:
                page ("loadPreset", { name });
                break;
            case 4:
                page ("undo");
                break;
            case 5:
            {
                const auto saved = page ("saveUserPreset", { "Stress" });
                if ((bool) saved["success"])
                    userPresetPath = saved["path"].toString();
                break;
            }
            case 6:
                if (userPresetPath.isNotEmpty())
                    page ("loadUserPreset", { userPresetPath }); // replaces the modulators
                page ("redo");
                break;
            default:
                page ("exitEditMode");
                break;
        }

        for (int edit = 0; edit < 4; ++edit)
        {
            page ("updateEQPoint",
                  { random.nextInt (4), random.nextInt (16), 20.0 + random.nextFloat() * 19000.0,
                    0.5 + random.nextFloat(), random.nextFloat() * 24.0 - 12.0, random.nextFloat(),
                    "tanh" });
            page ("setEditMorphPreview", { edit % 2 == 0 });
            // Types change and points switch off and on while the audio thread fades them.
            const char* types[] { "bell", "lowShelf", "highShelf", "lowCut", "highCut", "notch" };
            page ("setPointType", { random.nextInt (16), types[random.nextInt (6)] });
            page ("setPointEnabled", { random.nextInt (16), random.nextBool() });
            page ("setSoloPoint", { random.nextInt (6) - 1 });
        }
        page ("setCompareSlot", { step % 3 == 0 ? "B" : "A" });
        if (step % 5 == 0)
            page ("copyCompareSlot", { "A", "B" });
        page ("addState");
        page ("reorderState", { 0, random.nextInt (3) });
        page ("removeState", { 1 });
        page ("renameWorkingPreset", { "Draft " + juce::String (step % 5) });
        (void) page ("getModulationOffsets");
        (void) processor->getAndClearLogs();
    }

    running = false;
    audio.join();
    host.join();

    EXPECT_TRUE (allFinite.load());
    EXPECT_LT (page ("getPresetNames").size(), 121) << "saves removed library entries";
}
