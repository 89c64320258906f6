#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// Work handed to the main thread from any thread (HTTP completions, worker
// results, the host's reports). Tasks run in the order posted, once per
// frame before updates, and also while frames are paused in the background,
// so that what the host reports meanwhile is applied and saved at once.

// Past this many waiting tasks, work offered from outside is refused, so
// that no flood of calls from a host's threads can exhaust memory.
inline constexpr std::size_t kMaxPendingMainThreadTasks = 4096;

// Queues `task` for the main thread; safe to call from any thread. For the
// engine's own producers, whose work is bounded by what they do.
void post_to_main_thread(std::function<void()> task);
// Queues `task` unless kMaxPendingMainThreadTasks are waiting already; false
// (nothing queued) then, or for an empty task. For work from outside.
bool offer_to_main_thread(std::function<void()> task);

// Runs every task queued so far on the calling (main) thread and returns how
// many ran. Tasks posted while draining wait for the next call. The director
// calls this once per frame; tests may call it directly.
int drain_main_thread_tasks();

}  // namespace engine
