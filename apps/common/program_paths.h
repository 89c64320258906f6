#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Where the desktop programs find their files: the player's data directory
// and the game's installed assets.
namespace tidemark {

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process environment.
EnvironmentLookup process_environment();

// $XDG_DATA_HOME/tidemark, else $HOME/.local/share/tidemark; empty when
// neither variable is set (or both are empty).
std::string default_data_directory(const EnvironmentLookup& environment);

// The assets installed with the running program (share/tidemark/assets
// beside its bin/ folder) when they are there, else `fallback`: a program
// run from the build tree finds none and uses the source tree's.
std::string default_assets_directory(const std::string& fallback);
// The same for the program at `program`.
std::string assets_beside_program(const std::string& program, const std::string& fallback);

}  // namespace tidemark
