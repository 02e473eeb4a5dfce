#pragma once

#include "WebBrowserOptions.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Ovlo::web
{

/** Acts on the messages a page sends over its bridge, without knowing how they travel: every
    text is the JSON of {"eventId": id, "payload": value}. "__juce__invoke" calls the native
    function {name, params, resultId} of the options and answers with "__juce__complete"
    {promiseId, result}; any other event id goes to the options' listeners for it.

    A text that is not valid JSON (see readJson), holds a NUL character, nests deeper than
    maxNesting, or is no such object, is refused: nothing runs, the refusal is logged, and a
    call whose resultId could still be read is answered with "__juce__complete"
    {promiseId, error} so that the page's promise fails instead of waiting forever.

    Message thread only, like the native functions and listeners it calls.
*/
class PageMessageHandler
{
public:
    /** Gets the text of one answer; may be called from any thread, and after handleMessage
        has returned, when a native function completes later. */
    using AnswerSender = std::function<void (std::string text)>;

    static constexpr int maxNesting = 64;
    static constexpr std::size_t maxMessageBytes = 4 * 1024 * 1024;

    explicit PageMessageHandler (const WebBrowserOptions& options);

    /** Handles one message from a page; answers for it go to sendAnswer. */
    void handleMessage (std::string_view text, AnswerSender sendAnswer) const;

    /** Handles one message and returns the answers given before it returned, in order: the
        whole path of a message with no transport around it. */
    [[nodiscard]] std::vector<std::string> answersTo (std::string_view text) const;

private:
    void refuse (const juce::String& reason, std::size_t size, const juce::var& partialMessage,
                 const AnswerSender& sendAnswer) const;
    void invoke (const juce::var& call, AnswerSender sendAnswer) const;

    bool nativeIntegration;
    std::map<juce::String, WebBrowserOptions::NativeFunction> functions;
    std::map<juce::String, std::vector<WebBrowserOptions::NativeEventListener>> listeners;
    std::function<void (const juce::String&)> log;
};

} // namespace Ovlo::web
