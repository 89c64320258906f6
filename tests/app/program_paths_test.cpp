/*
 * Checks how the data and assets directories are chosen. The data directory is worked out through
 * a lookup function passed in, so its cases never depend on the real environment. The assets
 * directory is tried against a scratch install tree that grows during the test, then for the
 * running test program itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "program_paths.h"
#include "scratch_directory.h"

namespace {

TEST(ProgramPaths, TheDataDirectoryFollowsXdgThenHome)
{
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string expected;
    };
    // An empty XDG value counts as unset, so it expects the same path as nullopt does.
    const Case cases[] = {
        {"/data", "/home/player", "/data/tidemark"},
        {"", "/home/player", "/home/player/.local/share/tidemark"},
        {std::nullopt, "/home/player", "/home/player/.local/share/tidemark"},
        {std::nullopt, "", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const auto environment = [&c](std::string_view name) { return name == "XDG_DATA_HOME" ? c.xdg : c.home; };
        EXPECT_EQ(tidemark::default_data_directory(environment), c.expected);
    }
}

TEST(ProgramPaths, InstalledAssetsLieBesideTheProgramsFolder)
{
    const test_support::ScratchDirectory prefix;
    std::filesystem::create_directories(prefix.file("bin"));
    const std::string program = prefix.file("bin/tidemark");
    // Has to come before share/tidemark/assets is created below, or the fallback would not be the
    // answer.
    EXPECT_EQ(tidemark::assets_beside_program(program, "/src/assets"), "/src/assets") << "nothing installed yet";

    std::filesystem::create_directories(prefix.file("share/tidemark/assets"));
    EXPECT_EQ(tidemark::assets_beside_program(program, "/src/assets"), prefix.file("share/tidemark/assets"));
}

// The test program runs from the build tree, where nothing is installed.
TEST(ProgramPaths, ABuildTreeProgramUsesTheFallback)
{
    EXPECT_EQ(tidemark::default_assets_directory("/src/assets"), "/src/assets");
}

}  // namespace
