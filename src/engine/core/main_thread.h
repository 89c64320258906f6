#pragma once

#include <functional>

namespace engine {

// Work handed to the main thread from any thread (HTTP completions, worker
// results). Tasks run in the order posted, once per frame, before updates.

// Queues `task` for the main thread; safe to call from any thread.
void post_to_main_thread(std::function<void()> task);

// Runs every task queued so far on the calling (main) thread and returns how
// many ran. Tasks posted while draining wait for the next call. The director
// calls this once per frame; tests may call it directly.
int drain_main_thread_tasks();

}  // namespace engine
