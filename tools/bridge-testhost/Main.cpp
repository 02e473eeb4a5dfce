// Serves a page through the web bridge, with a few native functions and one slider and one
// toggle bound to real parameters, for the browser tests. Prints the root address on its first
// line of output and runs until it is killed.
//
//   ovlo-bridge-testhost <folder> [<folder>...]
//
// Files are looked up in the folders in order; "/" is index.html.

#include "editor/web/WebBridge.h"
#include "editor/web/WebJson.h"
#include "editor/web/WebParameterAttachments.h"
#include "editor/web/WebRelays.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

namespace
{
using Ovlo::web::makeObject;

class TestHostProcessor : public juce::AudioProcessor
{
public:
    // undoManager is declared before parameters, so it is already constructed when the tree is
    // given its address here.
    TestHostProcessor()
        : parameters (*this, &undoManager, "TestHost", createLayout())
    {
    }

    // Gain runs from -24 to +24 dB in 0.5 dB steps with a linear mapping: 6 dB normalises to (6 +
    // 24) / 48 = 0.625. The toggle starts off.
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
    {
        return {
            std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { "gain", 1 }, "Gain",
                juce::NormalisableRange<float> (-24.0f, 24.0f, 0.5f), 0.0f,
                juce::AudioParameterFloatAttributes().withLabel ("dB")),
            std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "enabled", 1 },
                                                        "Enabled", false),
        };
    }

    const juce::String getName() const override { return "Bridge test host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Both attachments record their edits here, and the parameter tree is built with it.
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
};

// The extension is lowercased before comparing, so ".HTML" and ".html" both give "text/html". Any
// extension not listed returns an empty string.
juce::String mimeTypeFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".html")
        return "text/html";

    if (extension == ".js")
        return "text/javascript";

    if (extension == ".css")
        return "text/css";

    if (extension == ".json")
        return "application/json";

    return {};
}

// "/" maps to index.html; any other path loses its leading character, so "/js/app.js" becomes
// "js/app.js". Folders are tried in the order given and the first one holding a regular file wins.
std::optional<Ovlo::web::Resource> readFromFolders (const juce::Array<juce::File>& folders,
                                                    const juce::String& path)
{
    const auto relative = path == "/" ? juce::String ("index.html") : path.substring (1);

    for (const auto& folder : folders)
    {
        const auto file = folder.getChildFile (relative);

        // Skips names that do not exist as a file and any that resolve outside the folder, for
        // example through "..". The search then moves on to the next folder.
        if (! file.existsAsFile() || ! file.isAChildOf (folder))
            continue;

        juce::MemoryBlock content;

        // A file that exists but cannot be read ends the lookup with no result; later folders are
        // not tried.
        if (! file.loadFileAsData (content))
            return std::nullopt;

        const auto* bytes = static_cast<const std::byte*> (content.getData());
        return Ovlo::web::Resource { { bytes, bytes + content.getSize() }, mimeTypeFor (file) };
    }

    return std::nullopt;
}

/** One native result of every kind the bridge conventions know, chosen by name. */
juce::var resultOfKind (const juce::String& kind)
{
    // Any kind not named below yields a void var.
    if (kind == "bool")
        return true;

    if (kind == "integer")
        return 42;

    if (kind == "number")
        return 0.25;

    if (kind == "string")
        return juce::String::fromUTF8 ("text with \"quotes\", a line\nbreak and \xc3\xa9");

    if (kind == "array")
        return juce::Array<juce::var> { 1, "two", false };

    if (kind == "object")
        return makeObject ({ { "name", "Basic" }, { "count", 4 } });

    // Unlike failureObject, this result is a plain string whose text happens to be JSON, so the
    // page receives a string rather than an object.
    if (kind == "errorText")
        return "{\"error\": \"No preset name provided\"}";

    if (kind == "failureObject")
        return makeObject ({ { "success", false }, { "error", "Disk full" } });

    return {};
}

// Members are destroyed in reverse order. The attachments therefore go before the bridge, and the
// bridge goes before the relays, receiver and processor it was built with. start() must run before
// bridge is used.
struct TestHost
{
    explicit TestHost (juce::Array<juce::File> foldersIn)
        : folders (std::move (foldersIn))
    {
    }

    Ovlo::web::WebBrowserOptions createOptions()
    {
        // These references stay valid for the lambdas below because processor is a member of this
        // TestHost, which outlives the bridge.
        auto& gain = *processor.parameters.getParameter ("gain");
        auto& enabled = *processor.parameters.getParameter ("enabled");

        return Ovlo::web::WebBrowserOptions()
            .withNativeIntegrationEnabled()
            .withInitialisationData ("pluginVersion", "0.2.0")
            .withInitialisationData ("companyName", "Vellicor Studios")
            .withInitialisationData ("isDebug", "false")
            .withOptionsFrom (gainRelay)
            .withOptionsFrom (enabledRelay)
            .withOptionsFrom (controlParameterIndexReceiver)
            .withNativeFunction (
                "sayHello", [] (const juce::Array<juce::var>& args, auto complete)
                { complete ("Hello " + (args.isEmpty() ? juce::var() : args[0]).toString()); })
            .withNativeFunction (
                "getResultOfKind", [] (const juce::Array<juce::var>& args, auto complete)
                { complete (resultOfKind (args.isEmpty() ? "" : args[0].toString())); })
            .withNativeFunction ("echo", [] (const juce::Array<juce::var>& args, auto complete)
                                 { complete (args); })
            .withNativeFunction (
                "getParameters",
                [this, &gain, &enabled] (const juce::Array<juce::var>&, auto complete)
                {
                    // Reports gain in dB by mapping the normalised value back, so 0.625 comes out
                    // as 6.0. Enabled is true once its normalised value reaches 0.5.
                    complete (makeObject (
                        { { "gain", gain.convertFrom0to1 (gain.getValue()) },
                          { "enabled", enabled.getValue() >= 0.5f },
                          { "controlParameterIndex",
                            controlParameterIndexReceiver.getControlParameterIndex() } }));
                })
            .withNativeFunction (
                "setParameterFromHost",
                [this] (const juce::Array<juce::var>& args, auto complete)
                {
                    // Expects a parameter ID and a value in real units. ("gain", 6) stores 0.625.
                    // With fewer than two arguments or an unknown ID, nothing changes and the call
                    // completes with false.
                    auto* parameter = args.size() < 2
                                          ? nullptr
                                          : processor.parameters.getParameter (args[0].toString());

                    // Sets the value with host notification, in the same way a host-side change
                    // would arrive, rather than going through the page.
                    if (parameter != nullptr)
                        parameter->setValueNotifyingHost (
                            parameter->convertTo0to1 (static_cast<float> (args[1])));

                    complete (parameter != nullptr);
                })
            .withNativeFunction ("emitTestEvent",
                                 [this] (const juce::Array<juce::var>& args, auto complete)
                                 {
                                     // The first argument becomes the event payload. The call
                                     // always completes with a void result.
                                     bridge->emitEventIfBrowserIsVisible ("testEvent", args[0]);
                                     complete (juce::var());
                                 })
            .withResourceProvider ([this] (const juce::String& path)
                                   { return readFromFolders (folders, path); });
    }

    void start()
    {
        // The options pass the relays and receiver into the bridge. The attachments that bind
        // those same relays to the gain and enabled parameters are created only after the bridge
        // exists.
        bridge = std::make_unique<Ovlo::web::WebBridge> (createOptions());
        gainAttachment = std::make_unique<Ovlo::web::WebSliderParameterAttachment> (
            *processor.parameters.getParameter ("gain"), gainRelay, &processor.undoManager);
        enabledAttachment = std::make_unique<Ovlo::web::WebToggleButtonParameterAttachment> (
            *processor.parameters.getParameter ("enabled"), enabledRelay, &processor.undoManager);
    }

    juce::Array<juce::File> folders;
    TestHostProcessor processor;
    Ovlo::web::WebSliderRelay gainRelay { "gainSlider" };
    Ovlo::web::WebToggleButtonRelay enabledRelay { "enabledToggle" };
    Ovlo::web::WebControlParameterIndexReceiver controlParameterIndexReceiver;
    std::unique_ptr<Ovlo::web::WebBridge> bridge;
    std::unique_ptr<Ovlo::web::WebSliderParameterAttachment> gainAttachment;
    std::unique_ptr<Ovlo::web::WebToggleButtonParameterAttachment> enabledAttachment;
};
} // namespace

int main (int argc, char** argv)
{
    // Exit code 2 means a usage error, 1 means the bridge did not start, and 0 is returned only if
    // the dispatch loop ever ends.
    if (argc < 2)
    {
        std::cerr << "usage: ovlo-bridge-testhost <folder> [<folder>...]\n";
        return 2;
    }

    // Sets up the message manager that the bridge and the dispatch loop depend on. It comes after
    // the usage check, so a bad invocation exits without initialising JUCE.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::Array<juce::File> folders;

    // Relative folder arguments are resolved against the working directory; absolute ones are kept
    // as given.
    for (int i = 1; i < argc; ++i)
        folders.add (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));

    TestHost host (folders);
    host.start();

    if (! host.bridge->isRunning())
    {
        std::cerr << host.bridge->getErrorMessage() << "\n";
        return 1;
    }

    // std::endl flushes the root address before the dispatch loop blocks, so a test reading
    // standard output sees it at once.
    std::cout << host.bridge->getResourceProviderRoot() << std::endl;
    // Nothing here asks the loop to quit, so the process serves requests until it is killed.
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
