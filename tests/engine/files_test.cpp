/*
 * Runs the file services on real files in scratch directories: choosing the writable directory,
 * looking up assets, and reading, replacing and removing whole files. Failures are provoked with
 * impossible paths, a size limit, an injected write error and a FIFO, and the checks then look at
 * both the return value and what is left on disk. The asset search path, the write fault and the
 * change hook live outside the tests that set them, so each is set back to empty after use;
 * otherwise later tests would run under them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/services/files.h"
#include "fifo_in_place.h"
#include "service_test_support.h"

namespace {

using engine_test::FileSizeLimit;
using test_support::ScratchDirectory;

// Makes the parent directories first, because write_file_atomically fails when they are missing.
// The assertion returns from this helper alone: the calling test is marked failed but carries on.
void make_file(const std::string& path, std::string_view contents)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(engine::write_file_atomically(path, contents));
}

TEST(WritableDirectory, IsCreatedWithItsParentsAndEndsInASlash)
{
    const ScratchDirectory scratch;
    const std::string nested = scratch.file("data/tidemark");

    // Neither data nor data/tidemark exists yet, so the call has two levels to make.
    ASSERT_TRUE(engine::set_writable_directory(nested));

    EXPECT_TRUE(engine::is_directory(nested));
    // Save-file paths are the directory followed directly by the file name.
    EXPECT_EQ(engine::writable_directory(), nested + "/");
}

TEST(WritableDirectory, ThatCannotBeMadeKeepsThePreviousOne)
{
    const ScratchDirectory scratch;
    ASSERT_TRUE(engine::set_writable_directory(scratch.path()));
    make_file(scratch.file("plain-file"), "x");

    // A path that runs through a regular file can't become a directory, whatever the user's
    // permissions, so this fails for root as well.
    EXPECT_FALSE(engine::set_writable_directory(scratch.file("plain-file/below")));
    EXPECT_FALSE(engine::set_writable_directory(""));
    EXPECT_EQ(engine::writable_directory(), scratch.path() + "/");
}

class AssetLookup : public testing::Test {
protected:
    // KR.webp is in both directories with different contents and JP.webp is in the second alone,
    // so one lookup tests the order and the other the fall-through.
    void SetUp() override
    {
        make_file(scratch.file("first/flag/KR.webp"), "first");
        make_file(scratch.file("second/flag/KR.webp"), "second");
        make_file(scratch.file("second/flag/JP.webp"), "second");
        // One directory is given without a closing slash and one with it; the expected paths have
        // a single slash in both cases.
        engine::set_asset_search_path({scratch.file("first"), scratch.file("second") + "/"});
    }
    void TearDown() override { engine::set_asset_search_path({}); }

    ScratchDirectory scratch;
};

TEST_F(AssetLookup, FindsTheFirstDirectoryHoldingTheFile)
{
    struct Case {
        std::string relative;
        std::string expected;
    };
    // "flag" exists as a directory under both search directories, yet it counts as not found: a
    // lookup matches files, not directories.
    const Case cases[] = {
        {"flag/KR.webp", scratch.file("first/flag/KR.webp")},
        {"flag/JP.webp", scratch.file("second/flag/JP.webp")},
        // Not found: the input comes back unchanged, so it is no longer.
        {"flag/XX.webp", "flag/XX.webp"},
        {"flag", "flag"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const std::string found = engine::full_path_for(c.relative);
        EXPECT_EQ(found, c.expected);
        // A longer result is the sign of a hit, since a search directory has been put in front. On
        // a miss, is_file gets the relative path and looks from the working directory, so no
        // flag/XX.webp may exist there.
        EXPECT_EQ(found.size() > c.relative.size(), engine::is_file(found));
    }
}

TEST_F(AssetLookup, LeavesAbsolutePathsAlone)
{
    const std::string absolute = scratch.file("second/flag/JP.webp");
    EXPECT_EQ(engine::full_path_for(absolute), absolute);
}

TEST(WholeFiles, RoundTripAnyBytes)
{
    const ScratchDirectory scratch;
    const std::string path = scratch.file("tmarkinfo.dat");
    // Zero bytes, a byte above 0x7f and a CR LF pair would expose a step that treats the contents
    // as a C string or translates line ends.
    const std::string bytes("\x00\x01\xff\r\n\x00 end", 9);

    ASSERT_TRUE(engine::write_file_atomically(path, bytes));
    EXPECT_EQ(engine::read_file(path), bytes);

    // An empty file reads back as an empty string, which is distinct from the nullopt given for a
    // missing one.
    ASSERT_TRUE(engine::write_file_atomically(path, ""));
    EXPECT_EQ(engine::read_file(path), "");
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"tmarkinfo.dat"});
}

TEST(WholeFiles, MissingOrUnreadablePathsReadAsNothing)
{
    const ScratchDirectory scratch;
    EXPECT_EQ(engine::read_file(scratch.file("missing.dat")), std::nullopt);
    EXPECT_EQ(engine::read_file(scratch.path()), std::nullopt);
    EXPECT_EQ(engine::read_file(""), std::nullopt);
}

TEST(WholeFiles, AFailedWriteLeavesTheOldFileAndNoLeftovers)
{
    const ScratchDirectory scratch;
    const std::string path = scratch.file("tmarkgame.dat");
    make_file(path, "old contents");

    {
        // 4096 bytes can't fit under a limit of 16, while the 12 bytes of the old contents did not
        // need it. The block ends the limit's life before the results are checked.
        const FileSizeLimit diskFull(16);
        EXPECT_FALSE(engine::write_file_atomically(path, std::string(4096, 'n')));
    }

    EXPECT_EQ(engine::read_file(path), "old contents");
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"tmarkgame.dat"});
}

TEST(WholeFiles, WritesThatCannotHappenFailCleanly)
{
    const ScratchDirectory scratch;
    // Three different obstacles: a parent that does not exist and is not made on demand, a target
    // that is already a directory, and an empty path. The entry check below also rules out a stray
    // temporary copy.
    EXPECT_FALSE(engine::write_file_atomically(scratch.file("no/such/dir/file.dat"), "x"));
    EXPECT_FALSE(engine::write_file_atomically(scratch.path(), "x"));
    EXPECT_FALSE(engine::write_file_atomically("", "x"));
    EXPECT_TRUE(scratch.entries().empty());
}

// Root passes every permission check, so a read-only or full disk is played
// by the write seam: it fails the write as the disk would, old file kept.
TEST(WholeFiles, TheWriteSeamFailsWritesAsAFullDiskWould)
{
    const ScratchDirectory scratch;
    const std::string kept = scratch.file("tmarkinfo.dat");
    const std::string other = scratch.file("settings.json");
    make_file(kept, "old");
    // The fault function returns an errno value to fail a write, or 0 to let it go ahead. It is
    // asked about the destination path, not the name of a temporary copy. It holds `kept` by
    // reference, so it has to be removed before this test returns.
    engine::set_write_fault([&kept](const std::string& path) { return path == kept ? EROFS : 0; });
    EXPECT_FALSE(engine::write_file_atomically(kept, "new"));
    EXPECT_TRUE(engine::write_file_atomically(other, "{}"));
    engine::set_write_fault({});

    EXPECT_EQ(engine::read_file(kept), "old");
    EXPECT_EQ(engine::read_file(other), "{}");
    EXPECT_EQ(scratch.entries().size(), 2u) << "a temporary copy was left behind";
    // The same write succeeds once the fault is gone, so it was the fault that stopped it before.
    EXPECT_TRUE(engine::write_file_atomically(kept, "new"));
}

TEST(WholeFiles, OnlyRegularFilesAreReadAndNothingBlocks)
{
    const ScratchDirectory scratch;
    const std::string fifo = scratch.file("tmarkgame.dat");
    // Opening a FIFO for reading normally blocks until a writer turns up, so the read runs under a
    // ten-second limit. The starting value "untouched" shows that the nullopt came from read_file.
    const test_support::FifosInPlace fifos({fifo});
    std::optional<std::string> contents = "untouched";
    ASSERT_TRUE(fifos.finishes_within([&] { contents = engine::read_file(fifo); }, std::chrono::seconds(10)));
    EXPECT_EQ(contents, std::nullopt);
    EXPECT_EQ(engine::read_file("/dev/null"), std::nullopt) << "a device is no file";

    const std::string path = scratch.file("long.dat");
    make_file(path, "0123456789");
    // The second argument caps the bytes returned: 4 of the 10 give "0123", and a cap of 40 gives
    // the whole file without an error.
    EXPECT_EQ(engine::read_file(path, 4), "0123");
    EXPECT_EQ(engine::read_file(path, 40), "0123456789");
}

TEST(WholeFiles, RemoveReportsTheFileGone)
{
    const ScratchDirectory scratch;
    const std::string path = scratch.file("tmarkgibo_7.dat");
    make_file(path, "record");

    EXPECT_TRUE(engine::remove_file(path));
    EXPECT_FALSE(engine::is_file(path));
    // Removing a missing file still returns true: the result says the file is absent, not that
    // this call deleted it.
    EXPECT_TRUE(engine::remove_file(path));
}

// A browser copies its files to lasting storage when told of a change: every
// change must tell, and a failed write or a removal of nothing must not.
TEST(WholeFiles, ChangesAndOnlyChangesRunTheChangeHook)
{
    const ScratchDirectory scratch;
    const std::string path = scratch.file("tmarkinfo.dat");
    int changes = 0;
    engine::set_file_change_hook([&changes] { ++changes; });
    struct Step {
        const char* name;
        std::function<bool()> run;
        bool bResult;
        int changesAfter;
    };
    // The steps share one file and a running count, so their order matters. The first removal
    // takes the count from 2 to 3; the second also returns true but leaves it at 3.
    const Step steps[] = {
        {"first write", [&] { return engine::write_file_atomically(path, "one"); }, true, 1},
        {"rewrite", [&] { return engine::write_file_atomically(path, "two"); }, true, 2},
        {"write that cannot happen", [&] { return engine::write_file_atomically(scratch.file("no/dir/x"), "x"); },
         false, 2},
        {"write onto a directory", [&] { return engine::write_file_atomically(scratch.path(), "x"); }, false, 2},
        {"removal", [&] { return engine::remove_file(path); }, true, 3},
        {"removal of nothing", [&] { return engine::remove_file(path); }, true, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.run(), step.bResult);
        EXPECT_EQ(changes, step.changesAfter);
    }
    // The hook refers to the local `changes`, so it must be cleared before the test ends.
    engine::set_file_change_hook({});
    EXPECT_TRUE(engine::write_file_atomically(path, "three"));
    EXPECT_EQ(changes, 3) << "an empty hook runs nothing";
}

// A crash between writing a copy and renaming it leaves NAME.tmp-XXXXXX;
// only names of exactly that shape are ours to remove.
TEST(WholeFiles, LeftoverCopiesOfAtomicWritesAreRemovedAndNothingElse)
{
    const ScratchDirectory scratch;
    struct Case {
        const char* name;
        bool bRemoved;
    };
    // A leftover has a non-empty name, then ".tmp-", then exactly six letters or digits. "kept"
    // has four characters, "Ab12Cd7" seven, "Ab-2Cd" a dash, and ".tmp-Ab12Cd" has nothing in
    // front.
    const Case cases[] = {
        {"tmarkinfo.dat.tmp-Ab12Cd", true},
        {"settings.json.tmp-XXXXXX", true},
        {"tmarkinfo.dat", false},
        {".tmp-Ab12Cd", false},
        {"notes.tmp-kept", false},
        {"tmarkinfo.dat.tmp-Ab12Cd7", false},
        {"tmarkinfo.dat.tmp-Ab-2Cd", false},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(engine::write_file_atomically(scratch.file(c.name), "x"));
    // This name has the right shape but belongs to a directory, so it must survive and stay out of
    // the count of 2.
    std::filesystem::create_directory(scratch.file("folder.tmp-Ab12Cd"));

    EXPECT_EQ(engine::remove_temporary_leftovers(scratch.path()), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine::is_file(scratch.file(c.name)), !c.bRemoved);
    }
    EXPECT_TRUE(engine::is_directory(scratch.file("folder.tmp-Ab12Cd")));
}

}  // namespace
