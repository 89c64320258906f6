/*
 * Finds two folders: the data directory from environment variables, the assets from the running
 * executable's own location. The environment comes in as a function, so a caller can supply its
 * own values. A file system error turns into the caller's fallback, and no folder is created.
 */
#include "program_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tidemark {
namespace {

constexpr std::string_view kProgramFolder = "/tidemark";
constexpr std::string_view kHomeDataFolder = "/.local/share";
// The running program, as the kernel names it.
constexpr const char* kSelfExecutable = "/proc/self/exe";

}  // namespace

EnvironmentLookup process_environment()
{
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a terminated string, which a string_view does not promise, hence the copy.
        const char* value = std::getenv(std::string(name).c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
}

std::string default_data_directory(const EnvironmentLookup& environment)
{
    const std::optional<std::string> xdg = environment("XDG_DATA_HOME");
    // A variable set to nothing counts as unset; otherwise the result would be /tidemark at the
    // root.
    if (xdg && !xdg->empty())
        return *xdg + std::string(kProgramFolder);
    const std::optional<std::string> home = environment("HOME");
    if (home && !home->empty())
        return *home + std::string(kHomeDataFolder) + std::string(kProgramFolder);
    return {};
}

std::string default_assets_directory(const std::string& fallback)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink(kSelfExecutable, error);
    return error ? fallback : assets_beside_program(program.string(), fallback);
}

std::string assets_beside_program(const std::string& program, const std::string& fallback)
{
    // Folds any ".." out of the joined path as text; the disk is first consulted by is_directory
    // below.
    const std::filesystem::path installed =
        (std::filesystem::path(program).parent_path() / TIDEMARK_ASSETS_FROM_BINDIR).lexically_normal();
    std::error_code error;
    return std::filesystem::is_directory(installed, error) ? installed.string() : fallback;
}

}  // namespace tidemark
