#pragma once

#include "editor/EditorBridge.h"
#include "editor/EditorTestSupport.h"
#include "web/LoopbackTestClients.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ovlo::test
{
/** A processor with its editor bridge and one page connected over the loopback WebSocket, as the
    editor's page is. call() invokes a native function the way the page library does and waits
    for the answer. */
class PageSession
{
public:
    explicit PageSession (Edition edition = Edition::pro)
        : PageSession (makeProcessor (edition))
    {
    }

    explicit PageSession (std::unique_ptr<OvloAudioProcessorWrapper> processorToUse)
        : processor (std::move (processorToUse))
        , bridge (std::make_unique<EditorBridge> (*processor))
        , address (bridge->getResourceProviderRoot())
        , page (std::make_unique<web::test::WebSocketClient> (address))
    {
        EXPECT_TRUE (page->isAccepted());
    }

    juce::var call (const juce::String& name, const juce::Array<juce::var>& args = {})
    {
        page->invoke (name, args, ++resultId);
        return page->waitForResult (resultId);
    }

    juce::var call (const juce::String& name, const std::vector<juce::var>& args)
    {
        return call (name, juce::Array<juce::var> (args.data(), (int) args.size()));
    }

    /** window.__JUCE__.initialisationData as the page gets it, from the served bridge script. */
    juce::var initialisationData() const
    {
        const auto script = web::test::request (address, address.root + "__juce__/bridge.js").body;
        const std::string marker = "const initialisationData = ";
        const auto start = script.find (marker);
        const auto end = script.find (";\n", start);
        return juce::JSON::parse (
            script.substr (start + marker.size(), end - start - marker.size()));
    }

    /** The names of the native functions the page is told about, in registration order. */
    juce::StringArray registeredFunctions() const
    {
        const auto data = initialisationData();
        juce::StringArray names;
        if (const auto* list = data["__juce__functions"].getArray())
            for (const auto& name : *list)
                names.add (name.toString());
        return names;
    }

    juce::StringArray takeLogs() { return processor->getAndClearLogs(); }

    std::unique_ptr<OvloAudioProcessorWrapper> processor;
    std::unique_ptr<EditorBridge> bridge;
    web::test::BridgeAddress address;
    std::unique_ptr<web::test::WebSocketClient> page;
    int resultId = 0;
};

/** JSON text of a value in one line, for comparing answers. */
inline juce::String json (const juce::var& value) { return juce::JSON::toString (value, true); }

/** True when two values hold the same JSON: numbers compare by value (the page does not tell 1
    from 1.0), objects by their keys in order. */
inline bool sameJson (const juce::var& a, const juce::var& b)
{
    const auto isNumber = [] (const juce::var& v)
    { return v.isInt() || v.isInt64() || v.isDouble(); };

    if (isNumber (a) && isNumber (b))
        return (double) a == (double) b;

    if (const auto* arrayA = a.getArray())
    {
        const auto* arrayB = b.getArray();
        if (arrayB == nullptr || arrayA->size() != arrayB->size())
            return false;
        for (int i = 0; i < arrayA->size(); ++i)
            if (! sameJson (arrayA->getReference (i), arrayB->getReference (i)))
                return false;
        return true;
    }

    if (auto* objectA = a.getDynamicObject())
    {
        auto* objectB = b.getDynamicObject();
        if (objectB == nullptr || b.isArray())
            return false;
        const auto& propertiesA = objectA->getProperties();
        const auto& propertiesB = objectB->getProperties();
        if (propertiesA.size() != propertiesB.size())
            return false;
        for (int i = 0; i < propertiesA.size(); ++i)
            if (propertiesA.getName (i) != propertiesB.getName (i)
                || ! sameJson (propertiesA.getValueAt (i), propertiesB.getValueAt (i)))
                return false;
        return true;
    }

    return a.isVoid() == b.isVoid() && json (a) == json (b);
}

/** A fixture for tests of the page's functions: a fresh processor and page (Pro) in a temporary
    home, so that nothing reaches the user's own folders; `session` can be replaced to restart. */
class PageFunctionsTest : public ::testing::Test
{
protected:
    juce::var call (const juce::String& name, const std::vector<juce::var>& args = {})
    {
        return session->call (name, args);
    }

    TemporaryHome home;
    std::unique_ptr<PageSession> session = std::make_unique<PageSession>();
};

/** Compares an answer with the JSON text it should equal, numbers by value. */
inline ::testing::AssertionResult answers (const juce::var& actual,
                                           const juce::String& expectedJson)
{
    if (sameJson (actual, juce::JSON::parse (expectedJson)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "answered " << json (actual) << ", expected " << expectedJson;
}

} // namespace Ovlo::test
