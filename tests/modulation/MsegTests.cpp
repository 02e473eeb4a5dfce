/*
 * Tests the MSEG envelope through its public members: the curve shapes between two points, how
 * point lists are tidied when set or edited, playback in each loop mode and duration, host and
 * tempo sync, and the segment lookup. Every case builds its envelope with makeMseg, so it starts
 * free-running, applies its config, and then sets the config's points. Playback cases feed
 * TickInputs to tick in order and then read the public phase, value and finished fields.
 */
#include "modulation/Mseg.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace Ovlo;

namespace
{
// applyConfig runs before setPoints, and the points come from the edited config, so a case only
// has to fill config.points. Both sync flags are turned off before the edit, so a case runs in
// free time unless it turns them back on.
MSEG makeMseg (std::function<void (MSEGConfig&)> edit)
{
    MSEGConfig config;
    config.tempoSync = false;
    config.transportSync = false;
    edit (config);
    MSEG envelope;
    envelope.applyConfig (config);
    envelope.setPoints (config.points);
    return envelope;
}

// A tick of dt seconds at 120 BPM with a negative host position and the last flag false. It has
// the same shape the transport cases fill with a real position and true.
TickInputs freeTick (float dt) { return { dt, 120.0, -1.0, false }; }
} // namespace

TEST (ModulationMseg, CurveShapesOnTheRamp)
{
    // A curve code and tension on the first point, the position to evaluate, and the value
    // expected there.
    struct Case
    {
        int curveType;
        float tension, position, expected;
    };
    // On a 0-to-1 ramp the expected value is the shape itself. Curve 1 at 0.25 gives 0.25² =
    // 0.0625, and curve 2 mirrors it as 1 − 0.75² = 0.4375. Curve 4 holds the start value 0, and
    // the unknown code 9 reads as linear. With tension 1, curve 1 at 0.5 gives 0.5⁴ = 0.0625.
    const Case cases[] {
        { 0, 0.0f, 0.25f, 0.25f },
        { 1, 0.0f, 0.25f, 0.0625f },
        { 2, 0.0f, 0.25f, 0.4375f },
        { 4, 0.0f, 0.25f, 0.0f },
        { 9, 0.0f, 0.25f, 0.25f },
        { 1, 1.0f, 0.5f, 0.0625f },
        { 1, -1.0f, 0.25f, 1.0f },
        { 2, 1.0f, 0.75f, 0.0f },
        { 2, -1.0f, 0.5f, 0.9375f },
        { 3, 0.0f, 0.5f, 0.5f },
        { 3, 0.0f, 0.0f, 0.0f },
        { 3, 0.0f, 1.0f, 1.0f },
        { 3, 0.5f, 0.25f, 0.5f + 0.5f * std::tanh (4.0f * -0.5f) / std::tanh (4.0f) },
    };
    for (const auto& test : cases)
    {
        const auto envelope = makeMseg (
            [&] (auto& c) {
                // Points are {time, value, curve, tension}. The curve sits on the first point
                // because that point starts the only segment.
                c.points = { { 0, 0, test.curveType, test.tension }, { 1, 1, 0, 0 } };
            });
        EXPECT_NEAR (envelope.evaluate (test.position), test.expected, 1.0e-5f)
            << "curve " << test.curveType << ", tension " << test.tension << ", at "
            << test.position;
    }
}

TEST (ModulationMseg, PointListRules)
{
    auto envelope = makeMseg (
        [] (auto& c) {
            // The list is unsorted. After sorting by time it is 0.2, 0.5, 0.8; the first point
            // then moves to time 0 and the last to time 1, and each value is kept.
            c.points = { { 0.8f, 1.0f }, { 0.2f, 0.5f }, { 0.5f, 0.0f } };
        });
    const MSEGPoints played { { 0.0f, 0.5f }, { 0.5f, 0.0f }, { 1.0f, 1.0f } };
    EXPECT_EQ (envelope.points, played) << "sorted, outer points moved to 0 and 1";

    // An empty list brings back the defaults, which read 0.3 at 0.3, the same as the linear ramp.
    envelope.setPoints ({});
    EXPECT_EQ (envelope.points, defaultMSEGPoints());
    EXPECT_NEAR (envelope.evaluate (0.3f), 0.3f, 1.0e-6f);

    envelope.setPoints ({ { 0.4f, 0.7f } });
    EXPECT_EQ (envelope.points, (MSEGPoints { { 0.0f, 0.7f } }))
        << "one point: no end point is added";
    EXPECT_FLOAT_EQ (envelope.evaluate (0.9f), 0.7f);
    EXPECT_EQ (envelope.currentSegment(), 0);

    // Each field is clamped: time −3 becomes 0 and 2 becomes 1, value 7 becomes 1 and −1 becomes
    // 0, and tension 9 becomes 1.
    envelope.setPoints ({ { -3.0f, 7.0f, 1, 9.0f }, { 2.0f, -1.0f } });
    EXPECT_EQ (envelope.points, (MSEGPoints { { 0.0f, 1.0f, 1, 1.0f }, { 1.0f, 0.0f } }))
        << "times, values and tensions are brought into range";
}

TEST (ModulationMseg, PointEditsAndTheirLimits)
{
    auto envelope = makeMseg ([] (auto&) {});
    // addPoint clamps the same way (value 2 to 1, tension −4 to −1). The new point lands at index
    // 1, between the two default end points.
    EXPECT_TRUE (envelope.addPoint ({ 0.5f, 2.0f, 3, -4.0f }));
    EXPECT_EQ (envelope.points[1], (MSEGPoint { 0.5f, 1.0f, 3, -1.0f }));

    // The limit counts the end points too. Repeated points at the same time are accepted until the
    // limit is reached.
    while (envelope.points.size() < MSEG::maxAddedPoints)
        ASSERT_TRUE (envelope.addPoint ({ 0.3f, 0.3f }));
    EXPECT_FALSE (envelope.addPoint ({ 0.3f, 0.3f })) << "a 65th point is refused";
    EXPECT_EQ (envelope.points.size(), MSEG::maxAddedPoints);

    // The defaults hold two points, the fewest removePoint allows. Index 2 is past the end, and
    // updating the last point keeps its time while taking the new value.
    envelope.setPoints ({});
    EXPECT_FALSE (envelope.removePoint (0)) << "two points stay";
    EXPECT_FALSE (envelope.updatePoint (2, { 0.5f, 0.5f }));
    EXPECT_TRUE (envelope.updatePoint (1, { 0.5f, 0.25f }));
    EXPECT_EQ (envelope.points, (MSEGPoints { { 0.0f, 0.0f }, { 1.0f, 0.25f } }))
        << "the last point stays at time 1";

    envelope.setPoints ({ { 0, 0 }, { 0.5f, 1 }, { 1, 0 } });
    // When the first of three points is removed, the next one, (0.5, 1), moves to time 0 and keeps
    // its value.
    EXPECT_TRUE (envelope.removePoint (0));
    EXPECT_EQ (envelope.points, (MSEGPoints { { 0.0f, 1.0f }, { 1.0f, 0.0f } }));
    EXPECT_FALSE (envelope.removePoint (-1));
}

TEST (ModulationMseg, PlaybackModes)
{
    struct Case
    {
        const char* name;
        std::function<void (MSEGConfig&)> configure;
        std::vector<TickInputs> ticks;
        float phase, value;
        bool finished;
    };
    // Four ticks of 0.25 s make one second, eight make two, and nine make 2.25 s.
    const std::vector<TickInputs> oneSecond (4, freeTick (0.25f));
    const std::vector<TickInputs> twoSeconds (8, freeTick (0.25f));
    const std::vector<TickInputs> longer (9, freeTick (0.25f));
    // Without an edit the envelope loops over one second on the default ramp, so phase and value
    // agree. For example, 1.25 s wraps to 0.25. The clamped durations give the same result: 0.0125
    // s over 10 ms is 1.25, and 15 s over 60 s is 0.25.
    const std::vector<Case> cases {
        { "one-shot ends at 1 and stays", [] (auto& c) { c.loopMode = 0; }, longer, 1.0f, 1.0f,
          true },
        { "loop wraps", [] (auto&) {}, { freeTick (1.25f) }, 0.25f, 0.25f, false },
        { "ping-pong rises for one second", [] (auto& c) { c.loopMode = 2; }, oneSecond, 1.0f, 1.0f,
          false },
        { "ping-pong falls back in the next", [] (auto& c) { c.loopMode = 2; }, twoSeconds, 0.0f,
          0.0f, false },
        { "duration below 10 ms runs as 10 ms",
          [] (auto& c) { c.durationMs = 1.0f; },
          { freeTick (0.0125f) },
          0.25f,
          0.25f,
          false },
        { "duration above 60 s runs as 60 s",
          [] (auto& c) { c.durationMs = 1.0e6f; },
          { freeTick (15.0f) },
          0.25f,
          0.25f,
          false },
        { "transport, tempo-synced bar at ppq 6",
          [] (auto& c)
          {
              c.tempoSync = true;
              c.transportSync = true;
          },
          { { 0.03f, 120.0, 6.0, true } },
          0.5f,
          0.5f,
          false },
        { "transport ping-pong at ppq 6 is at the top",
          [] (auto& c)
          {
              c.tempoSync = true;
              c.transportSync = true;
              c.loopMode = 2;
          },
          { { 0.03f, 120.0, 6.0, true } },
          1.0f,
          1.0f,
          false },
        { "transport in free time: 1 s cycle at 2.5 s",
          [] (auto& c) { c.transportSync = true; },
          { { 0.03f, 120.0, 5.0, true } },
          0.5f,
          0.5f,
          false },
        { "disabled outputs 0",
          [] (auto& c) { c.enabled = false; },
          { freeTick (0.5f) },
          0.0f,
          0.0f,
          false },
    };
    // Each case gets a fresh envelope, so no phase carries over from one case to the next.
    for (const auto& test : cases)
    {
        auto envelope = makeMseg (test.configure);
        for (const auto& tick : test.ticks)
            envelope.tick (tick);
        EXPECT_NEAR (envelope.phase, test.phase, 1.0e-4f) << test.name;
        EXPECT_NEAR (envelope.value, test.value, 1.0e-4f) << test.name;
        EXPECT_EQ (envelope.finished, test.finished) << test.name;
    }
}

TEST (ModulationMseg, FinishedOneShotHoldsUntilItsLoopModeChanges)
{
    // The envelope is built by hand, so it keeps its default points. The first tick has no host
    // position, so it runs free for 1.5 s, past the end of a one-second one-shot.
    MSEGConfig config;
    config.tempoSync = false;
    config.transportSync = true;
    config.loopMode = 0;
    MSEG envelope;
    envelope.applyConfig (config);
    envelope.tick (freeTick (1.5f));
    ASSERT_TRUE (envelope.finished);

    // At 120 BPM, quarter note 1 is 0.5 s, which a running envelope would read as phase 0.5.
    envelope.tick ({ 0.03f, 120.0, 1.0, true });
    EXPECT_FLOAT_EQ (envelope.phase, 1.0f) << "a finished one-shot ignores the host position";

    config.loopMode = 1;
    // Changing the loop mode through applyConfig clears finished, so the next tick follows the
    // host position again.
    envelope.applyConfig (config);
    EXPECT_FALSE (envelope.finished);
    envelope.tick ({ 0.03f, 120.0, 1.0, true });
    EXPECT_NEAR (envelope.phase, 0.5f, 1.0e-6f);
}

TEST (ModulationMseg, CurrentSegment)
{
    auto envelope = makeMseg (
        [] (auto& c) {
            c.points = { { 0, 0 }, { 0.25f, 1 }, { 0.75f, 0 }, { 1, 1 } };
        });
    // A segment is numbered by the point that starts it. Phase 0.75 sits on the point that opens
    // segment 2, and phase 1.0 stays in that last segment instead of starting a fourth.
    for (const auto& [phase, segment] :
         std::vector<std::pair<float, int>> { { 0.0f, 0 }, { 0.3f, 1 }, { 0.75f, 2 }, { 1.0f, 2 } })
    {
        // Phase is set directly, without ticking, so only the lookup is tested.
        envelope.phase = phase;
        EXPECT_EQ (envelope.currentSegment(), segment) << "phase " << phase;
    }
}
