#pragma once

#include <optional>
#include <string>

// What the platform the engine runs on provides when its own glue starts us
// (SDL's Java glue on a phone calls SDL_main).
namespace engine {

// Tells SDL that its main entry has started; first thing in SDL_main.
void begin_platform_main();
// The app's private writable directory as the platform gives it (a phone's
// internal storage); nullopt where the platform has none to give (the
// desktop, which takes one from its command line).
std::optional<std::string> platform_writable_directory();

}  // namespace engine
