/*
 * Decodes the page's JSON text messages and routes them. A "__juce__invoke" call goes to the
 * native function it names, and the result goes back as a "__juce__complete" message whose
 * promiseId is the call's resultId. Any other eventId is handed to every listener registered for
 * it. Messages that fail to parse or have the wrong shape are logged and, when a resultId can
 * still be read from them, answered with an error so the page's promise settles. The function and
 * listener tables are filled once in the constructor and only read afterwards, while answersTo
 * runs one message and collects the answers given before it returns.
 */
#include "PageMessageHandler.h"

#include "WebJson.h"

#include <atomic>
#include <memory>

namespace Ovlo::web
{
namespace
{
const juce::String invokeEventId { "__juce__invoke" };
const juce::String completeEventId { "__juce__complete" };

/** The resultId of a native call, when the message is one and carries it as a number or text
    (anything else could not name a pending promise). */
std::optional<juce::var> resultIdOf (const juce::var& message)
{
    // A refused message that is not an invoke, or that has no payload object with a resultId, gets
    // no answer at all.
    if (! message.isObject() || message["eventId"].toString() != invokeEventId)
        return std::nullopt;

    const auto& payload = message["payload"];

    if (! payload.isObject() || ! payload.hasProperty ("resultId"))
        return std::nullopt;

    const auto& resultId = payload["resultId"];

    // Booleans, objects, arrays and undefined are rejected; for example, a resultId of true gives
    // nullopt.
    if (resultId.isInt() || resultId.isInt64() || resultId.isDouble() || resultId.isString())
        return resultId;

    return std::nullopt;
}
} // namespace

PageMessageHandler::PageMessageHandler (const WebBrowserOptions& options)
    : nativeIntegration (options.getNativeIntegrationsEnabled())
    , log (options.getRefusedMessageLogger())
{
    // For a duplicate function name the later handler replaces the earlier one, while listeners
    // for one eventId are all kept in registration order.
    for (const auto& [name, handler] : options.getNativeFunctions())
        functions[name.toString()] = handler;

    for (const auto& [eventId, listener] : options.getEventListeners())
        listeners[eventId.toString()].push_back (listener);

    if (! log)
        log = [] (const juce::String& line) { juce::Logger::writeToLog (line); };
}

void PageMessageHandler::handleMessage (std::string_view text, AnswerSender sendAnswer) const
{
    // With native integrations off, every message is dropped silently and not even logged.
    if (! nativeIntegration)
        return;

    const auto reading = readJson (text, maxNesting, maxMessageBytes);

    if (! reading.wasRead())
    {
        // reading.value is still passed on, so refuse can look for a resultId in whatever was
        // read.
        refuse (reading.error, text.size(), reading.value, sendAnswer);
        return;
    }

    const auto& message = reading.value;
    const auto& eventId = message["eventId"];

    if (! message.isObject() || ! eventId.isString())
    {
        refuse ("not an object with a text \"eventId\"", text.size(), message, sendAnswer);
        return;
    }

    if (eventId.toString() == invokeEventId)
    {
        // This refusal never sends an answer, because resultIdOf also requires a payload object.
        if (! message["payload"].isObject())
        {
            refuse ("a native call without {name, params, resultId}", text.size(), message,
                    sendAnswer);
            return;
        }

        invoke (message["payload"], std::move (sendAnswer));
        return;
    }

    // An unknown eventId is ignored without a log. A known one hands its payload to each listener
    // in order.
    if (const auto found = listeners.find (eventId.toString()); found != listeners.end())
        for (const auto& listener : found->second)
            listener (message["payload"]);
}

std::vector<std::string> PageMessageHandler::answersTo (std::string_view text) const
{
    // Both pieces of state are shared with the sender, because an answer may come after this call
    // returns. The flag makes such late answers drop, and the vector outlives the call through its
    // shared_ptr.
    auto answers = std::make_shared<std::vector<std::string>>();
    auto returned = std::make_shared<std::atomic<bool>> (false);

    handleMessage (text,
                   [answers, returned] (std::string answer)
                   {
                       if (! returned->load())
                           answers->push_back (std::move (answer));
                   });

    returned->store (true);
    return std::move (*answers);
}

void PageMessageHandler::refuse (const juce::String& reason, std::size_t size,
                                 const juce::var& partialMessage,
                                 const AnswerSender& sendAnswer) const
{
    // For a 12-byte text the line reads "Page message refused (12 bytes): " followed by the
    // reason.
    const auto description =
        "Page message refused (" + juce::String ((juce::int64) size) + " bytes): " + reason;
    log (description);

    if (const auto resultId = resultIdOf (partialMessage))
        sendAnswer (toBridgeMessage (completeEventId, makeObject ({ { "promiseId", *resultId },
                                                                    { "error", description } })));
}

void PageMessageHandler::invoke (const juce::var& call, AnswerSender sendAnswer) const
{
    juce::Array<juce::var> arguments;

    // A missing or non-array "params" calls the function with no arguments.
    if (const auto* params = call["params"].getArray())
        arguments = *params;

    // The flag is shared by every copy of the completion, so a second answer from any copy is
    // caught and not sent.
    auto answered = std::make_shared<std::atomic<bool>> (false);
    WebBrowserOptions::NativeFunctionCompletion completion =
        [resultId = call["resultId"], answered,
         sendAnswer = std::move (sendAnswer)] (juce::var result)
    {
        if (answered->exchange (true))
        {
            jassertfalse; // a native function answers once
            return;
        }

        sendAnswer (toBridgeMessage (
            completeEventId, makeObject ({ { "promiseId", resultId }, { "result", result } })));
    };

    // An unknown name still answers, so the page's promise does not wait forever.
    if (const auto found = functions.find (call["name"].toString()); found != functions.end())
        found->second (arguments, std::move (completion));
    else
        completion (juce::var());
}

} // namespace Ovlo::web
