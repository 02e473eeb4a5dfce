#include "realtime/LatestObject.h"

#include <gtest/gtest.h>
#include <thread>

using namespace Ovlo;

namespace
{
struct Numbered
{
    Numbered (int numberToHold, const std::atomic<std::thread::id>& readerThread,
              std::atomic<bool>& freedByReader)
        : number (numberToHold)
        , reader (readerThread)
        , freedOnReader (freedByReader)
    {
    }
    ~Numbered()
    {
        if (std::this_thread::get_id() == reader.load())
            freedOnReader = true;
    }

    int number;
    std::vector<float> payload = std::vector<float> (64, (float) number);
    const std::atomic<std::thread::id>& reader;
    std::atomic<bool>& freedOnReader;
};
} // namespace

// A writer publishes numbered objects as fast as it can while the reader updates; the reader
// sees the numbers rise, reads whole objects, ends on the last one and frees nothing. Run under
// ThreadSanitizer in CI (build-tsan).
TEST (LatestObjectConcurrency, TheReaderSeesRisingWholeObjectsAndFreesNothing)
{
    constexpr int last = 20000;
    std::atomic<std::thread::id> readerThread;
    std::atomic<bool> freedOnReader { false };
    LatestObject<Numbered> handOff (std::make_unique<Numbered> (0, readerThread, freedOnReader));

    std::atomic<bool> inOrder { true }, whole { true }, sawLast { false };
    std::thread reader (
        [&]
        {
            readerThread = std::this_thread::get_id();
            const auto deadline = juce::Time::getMillisecondCounter() + 60000;
            auto seen = 0;
            while (! sawLast && juce::Time::getMillisecondCounter() < deadline)
            {
                handOff.update (
                    [&] (Numbered& previous, Numbered& next)
                    {
                        if (next.number <= previous.number)
                            inOrder = false;
                    });
                const auto& current = handOff.get();
                for (const auto value : current.payload)
                    if (value != (float) current.number)
                        whole = false;
                if (current.number < seen)
                    inOrder = false;
                seen = current.number;
                sawLast = seen == last;
                std::this_thread::yield();
            }
        });

    for (int number = 1; number <= last; ++number)
    {
        auto next = std::make_unique<Numbered> (number, readerThread, freedOnReader);
        ASSERT_TRUE (handOff.publish (next, MayWait::yes));
    }
    // The reader hands its previous object back before it takes the last one: publishing again
    // frees that object, so keep offering the last number until the reader has it.
    const auto deadline = juce::Time::getMillisecondCounter() + 60000;
    while (! sawLast && juce::Time::getMillisecondCounter() < deadline)
    {
        auto again = std::make_unique<Numbered> (last, readerThread, freedOnReader);
        ASSERT_TRUE (handOff.publish (again, MayWait::yes));
        std::this_thread::yield();
    }
    reader.join();

    EXPECT_TRUE (sawLast.load()) << "the reader never took the last object";
    EXPECT_TRUE (inOrder.load());
    EXPECT_TRUE (whole.load());
    EXPECT_FALSE (freedOnReader.load()) << "the reader freed an object";
}
