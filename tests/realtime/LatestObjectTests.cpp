/*
 * Tests LatestObject's hand-off through a fixture whose Counted objects share one alive counter,
 * so each step shows whether it freed anything. The first test traces which publish frees which
 * object and shows that update only switches the reader. The second checks the pair of objects
 * passed to update's callback. The third checks that the reader's update allocates nothing.
 */
#include "realtime/LatestObject.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

using namespace Ovlo;

namespace
{
/** Counts the objects alive, so a test sees which hand-off step freed one. */
struct Counted
{
    Counted (int numberToHold, int& aliveCount)
        : number (numberToHold)
        , alive (aliveCount)
    {
        ++alive;
    }
    ~Counted() { --alive; }

    int number;
    // This must outlive every Counted that refers to it.
    int& alive;
};

struct LatestObjectTest : ::testing::Test
{
    // Declared before handOff, so it is built first and destroyed last, after handOff's objects
    // have decremented it.
    int alive = 0;
    LatestObject<Counted> handOff { std::make_unique<Counted> (0, alive) };

    bool publish (int number, MayWait mayWait = MayWait::yes)
    {
        auto next = std::make_unique<Counted> (number, alive);
        return handOff.publish (next, mayWait);
    }

    /** The number the reader runs after an update, and whether it moved. */
    std::pair<int, bool> readerUpdate()
    {
        // The callback is empty, so these tests see only the switch itself.
        const auto moved = handOff.update ([] (Counted&, Counted&) {});
        return { handOff.get().number, moved };
    }
};
} // namespace

TEST_F (LatestObjectTest, TheReaderTakesOnlyTheNewestAndTheWriterFreesTheOthers)
{
    EXPECT_EQ (readerUpdate(), std::make_pair (0, false)) << "nothing published yet";

    ASSERT_TRUE (publish (1));
    ASSERT_TRUE (publish (2, MayWait::no)) << "a free lock is taken without waiting";
    // Objects 0, 1 and 2 were made and two are alive: 0, which the reader runs, and 2. So 1 was
    // freed when 2 replaced it.
    EXPECT_EQ (alive, 2) << "the replaced object is freed by the publish that replaced it";

    EXPECT_EQ (readerUpdate(), std::make_pair (2, true));
    EXPECT_EQ (alive, 2) << "the reader keeps the object it left: it never frees";
    EXPECT_EQ (handOff.lastTaken().number, 2);

    ASSERT_TRUE (publish (3));
    EXPECT_EQ (readerUpdate(), std::make_pair (3, true));
    // Alive are 0, which the reader left first, 2, which it left now, and 3, which it runs.
    EXPECT_EQ (alive, 3) << "the reader gives back the object it left earlier, without freeing it";
    ASSERT_TRUE (publish (4));
    // Publishing 4 frees 0, leaving 2, 3 and 4.
    EXPECT_EQ (alive, 3) << "the next publish frees the object the reader gave back";
    EXPECT_EQ (readerUpdate(), std::make_pair (4, true));
}

TEST_F (LatestObjectTest, AdoptSeesThePreviousAndTheNextObject)
{
    ASSERT_TRUE (publish (7));
    int before = -1, after = -1;
    EXPECT_TRUE (handOff.update (
        [&] (Counted& previous, Counted& next)
        {
            before = previous.number;
            after = next.number;
        }));
    EXPECT_EQ (before, 0);
    EXPECT_EQ (after, 7);
}

TEST_F (LatestObjectTest, TheReaderNeverAllocates)
{
    for (int number = 1; number <= 3; ++number)
    {
        ASSERT_TRUE (publish (number));
        // The counter starts after the publish, so only the reader's two updates are counted. The
        // second update has nothing new to take.
        const test::ScopedAllocationCounter counter;
        (void) readerUpdate();
        (void) readerUpdate();
        EXPECT_EQ (counter.count(), 0) << "update " << number;
    }
}
