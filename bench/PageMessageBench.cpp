#include "editor/web/PageMessageHandler.h"

#include <benchmark/benchmark.h>

namespace
{
using Ovlo::web::PageMessageHandler;

PageMessageHandler makeHandler()
{
    return PageMessageHandler (
        Ovlo::web::WebBrowserOptions()
            .withNativeIntegrationEnabled()
            .withNativeFunction ("echo", [] (const juce::Array<juce::var>& args, auto complete)
                                 { complete (args); })
            .withRefusedMessageLogger ([] (const juce::String&) {}));
}

std::string callText (const std::string& params)
{
    return R"({"eventId":"__juce__invoke","payload":{"name":"echo","params":)" + params
           + R"(,"resultId":7}})";
}

// A typical call of the page: a few arguments, answered at once.
void handleATypicalCall (benchmark::State& state)
{
    const auto handler = makeHandler();
    const auto text = callText (R"([3,"Tilt EQ",{"depth":0.5,"target":"morph"}])");

    for (auto _ : state)
        benchmark::DoNotOptimize (handler.answersTo (text));
}
BENCHMARK (handleATypicalCall)->Unit (benchmark::kMicrosecond);

// The most a single message can ask of the message thread: 4 MiB, as deep as it can nest, read
// to its end and refused.
void refuseTheDeepestMessage (benchmark::State& state)
{
    const auto handler = makeHandler();
    const auto levels = (PageMessageHandler::maxMessageBytes - 100) / 2;
    const auto text = callText ("[" + std::string (levels, '[') + std::string (levels, ']') + "]");

    for (auto _ : state)
        benchmark::DoNotOptimize (handler.answersTo (text));

    state.SetBytesProcessed (state.iterations() * (std::int64_t) text.size());
}
BENCHMARK (refuseTheDeepestMessage)->Unit (benchmark::kMillisecond);

// A 4 MiB message of one long string argument, read and answered.
void echoTheLongestString (benchmark::State& state)
{
    const auto handler = makeHandler();
    const auto text =
        callText ("[\"" + std::string (PageMessageHandler::maxMessageBytes - 100, 'x') + "\"]");

    for (auto _ : state)
        benchmark::DoNotOptimize (handler.answersTo (text));

    state.SetBytesProcessed (state.iterations() * (std::int64_t) text.size());
}
BENCHMARK (echoTheLongestString)->Unit (benchmark::kMillisecond);
} // namespace
