#pragma once

// Work that runs off the main thread and will later change what the screens
// show (the computer's search). A script's wait-idle waits until none is in
// progress and no HTTP request is pending. Safe from any thread.
namespace engine {

void begin_background_work();
// Ends one begin_background_work(); extra ends are ignored.
void end_background_work();
int background_work_in_progress();

}  // namespace engine
