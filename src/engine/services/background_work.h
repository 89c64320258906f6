#pragma once

#include <functional>

// Work that runs off the main thread and will later change what the screens
// show (the computer's search, checking downloaded images). A script's
// wait-idle waits until none is in progress and no HTTP request is pending.
// Safe from any thread.
namespace engine {

void begin_background_work();
// Ends one begin_background_work(); extra ends are ignored.
void end_background_work();
int background_work_in_progress();

// What a background job hands back to the main thread.
using MainThreadTask = std::function<void()>;
// Runs `job` on the engine's background worker (one job at a time, in the
// order given), then the task it returns on the main thread. Counts as
// background work from now until that task has run. Jobs still waiting when
// the process ends are dropped.
void run_in_background(std::function<MainThreadTask()> job);
// Jobs given to run_in_background whose main-thread task has not run yet.
// Unlike the computer's search they come back while the game is paused.
int background_jobs_in_flight();

}  // namespace engine
