#pragma once

namespace Ovlo
{
/** Whether a call may wait for a lock. Real-time threads, and callers that cannot know their
    thread, pass `no`; they skip or postpone their work when the lock is busy. */
enum class MayWait : bool
{
    no = false,
    yes = true
};

} // namespace Ovlo
