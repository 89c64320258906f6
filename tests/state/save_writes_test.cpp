#include "state_fixture.h"

#include "engine/services/event_log.h"
#include "engine/services/files.h"
#include "fifo_in_place.h"
#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/save_writes.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Long past any real read; only a reader stuck on a FIFO takes this long.
constexpr auto kStuckAfter = 10s;

class SaveWritesTest : public SaveDirTest {
protected:
    void SetUp() override
    {
        SaveDirTest::SetUp();
        engine::set_event_sink([this](std::string_view line) { m_vLines.emplace_back(line); });
        setSaveFailureListener([this] { ++m_nNotices; });
    }
    void TearDown() override
    {
        engine::set_write_fault({});
        setSaveFailureListener({});
        engine::set_event_sink({});
        SaveDirTest::TearDown();
    }

    void start_run()
    {
        restoreLoadTimeState();
        setSaveDirectory(m_dir.string());
        loadSavedState();
    }
    // Every write into the save directory fails as on a full disk.
    void fill_the_disk()
    {
        engine::set_write_fault([dir = m_dir.string()](const std::string& path) {
            return path.starts_with(dir) ? ENOSPC : 0;
        });
    }
    void free_the_disk() { engine::set_write_fault({}); }
    int warnings_naming(const std::string& text) const
    {
        return static_cast<int>(std::ranges::count_if(m_vLines, [&text](const std::string& line) {
            return line.starts_with("warning ") && line.find(text) != std::string::npos;
        }));
    }

    std::vector<std::string> m_vLines;
    int m_nNotices = 0;
};

// A full disk loses nothing: the player hears of it once, each failed file is
// logged, the values stay in memory and the next write saves them all.
TEST_F(SaveWritesTest, AFailedWriteIsToldKeptAndWrittenAtTheNextChance)
{
    start_run();
    const Bytes statisticsBefore = file_bytes(GAME_INFO_FILE_NAME);
    fill_the_disk();
    ex_nPlayer1Win = 7;
    EXPECT_FALSE(infoGameWrite());
    ex_nUndoItem = 12;
    EXPECT_FALSE(infoWrite());

    EXPECT_EQ(m_nNotices, 1) << "one notice for the spell of failures";
    EXPECT_EQ(warnings_naming(GAME_INFO_FILE_NAME), 1);
    EXPECT_EQ(warnings_naming(INFO_FILE_NAME), 1);
    EXPECT_EQ(failedWriteCount(), 2u);
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME), statisticsBefore);

    free_the_disk();
    ex_cAchieve[0] = 1;
    ASSERT_TRUE(infoAchieveWrite());
    EXPECT_EQ(failedWriteCount(), 0u);
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME)[0], 7);
    EXPECT_EQ(file_bytes(INFO_FILE_NAME)[4], 12);

    fill_the_disk();
    EXPECT_FALSE(infoLocalGameWrite());
    EXPECT_EQ(m_nNotices, 2) << "a new spell of failures is told again";
    free_the_disk();
    EXPECT_TRUE(retryFailedWrites());
    EXPECT_EQ(file_bytes(LOCAL_GAME_FILE_NAME), (Bytes{0, 0}));
}

// A record that could not be written is still the one replayed and listed,
// never the older bytes on disk, until it reaches the disk.
TEST_F(SaveWritesTest, AnUnwrittenRecordIsReadFromMemory)
{
    start_run();
    std::tm saved {};
    saved.tm_year = 124;
    saved.tm_mon = 2;
    saved.tm_mday = 5;
    fill_the_disk();
    std::ranges::fill(ex_ucGibo, 0);
    ex_ucGibo[GIBO_PLY_COUNT_BYTE] = 9;
    EXPECT_FALSE(giboWrite(3));
    EXPECT_FALSE(giboNameWrite(3, saved));
    EXPECT_FALSE(file_exists("tmarkgibo_3.dat"));

    std::ranges::fill(ex_ucGibo, 0);
    std::ranges::fill(ex_cGiboName, 0);
    ASSERT_TRUE(giboNameRead());
    EXPECT_TRUE(isGiboSlotUsed(3));
    ASSERT_TRUE(giboRead(3));
    EXPECT_EQ(giboPlyCount(), 9);

    free_the_disk();
    ASSERT_TRUE(retryFailedWrites());
    EXPECT_EQ(file_bytes("tmarkgibo_3.dat").at(GIBO_PLY_COUNT_BYTE), 9);
    EXPECT_EQ(file_bytes(GIBO_NAME_FILE_NAME).at(GIBO_NEWEST_BYTE), 4);
}

TEST_F(SaveWritesTest, DeletingARecordDropsItsUnwrittenContents)
{
    start_run();
    fill_the_disk();
    EXPECT_FALSE(giboWrite(5));
    EXPECT_TRUE(giboDelete(5));
    free_the_disk();
    EXPECT_EQ(failedWriteCount(), 0u);
    EXPECT_TRUE(retryFailedWrites());
    EXPECT_FALSE(file_exists("tmarkgibo_5.dat"));
}

// Empty and cut-short files are read as the format says (as far as they go),
// but never silently: a warning, and the damaged bytes kept beside the data.
TEST_F(SaveWritesTest, ADamagedFileIsReportedAndKeptAside)
{
    struct Case {
        const char* fileName;
        Bytes contents;
        std::function<bool()> read;
    };
    const Case cases[] = {
        {GAME_INFO_FILE_NAME, {}, infoGameRead},
        {INFO_FILE_NAME, {0, 1, 0}, infoRead},
        {ACHIEVE_FILE_NAME, Bytes(12, 1), infoAchieveRead},
        {GIBO_NAME_FILE_NAME, Bytes(500, 0), giboNameRead},
        {"tmarkgibo_2.dat", {4, 6}, [] { return giboRead(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        write_file(c.fileName, c.contents);
        EXPECT_TRUE(c.read());
        EXPECT_EQ(warnings_naming(std::string(c.fileName) + " holds " + std::to_string(c.contents.size()) + " of"), 1);
        EXPECT_EQ(file_bytes(std::string(c.fileName) + DAMAGED_COPY_SUFFIX), c.contents);
        EXPECT_EQ(file_bytes(c.fileName), c.contents) << "the file itself is left to the next write";
    }
    EXPECT_EQ(ex_cAchieve[11], 1);
    EXPECT_EQ(ex_ucGibo[GIBO_COLOR_BYTE], 6);

    m_vLines.clear();
    write_file(LOCAL_GAME_FILE_NAME, {3, 0});
    EXPECT_TRUE(infoLocalGameRead());
    EXPECT_TRUE(m_vLines.empty()) << "a whole file is no news";
}

TEST_F(SaveWritesTest, AReadOnlyDirectoryIsNeverChanged)
{
    write_file(INFO_FILE_NAME, {0, 1});
    setSaveDirectory(m_dir.string(), SaveAccess::ReadOnly);
    EXPECT_TRUE(infoRead());
    EXPECT_FALSE(infoGameWrite());
    EXPECT_FALSE(giboDelete(1));
    EXPECT_EQ(file_names(), (std::vector<std::string>{INFO_FILE_NAME}));
    EXPECT_EQ(warnings_naming("holds 2 of"), 1);
}

// A FIFO where a save file or record belongs must not hold the start-up:
// it reads as unreadable, and the start-up recreates the file in its place.
TEST_F(SaveWritesTest, AFifoInPlaceOfAFileNeverBlocks)
{
    const std::vector<std::string> names = {INFO_FILE_NAME,      GAME_INFO_FILE_NAME, LOCAL_GAME_FILE_NAME,
                                            ACHIEVE_FILE_NAME,   GIBO_NAME_FILE_NAME, "tmarkgibo_0.dat"};
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(path_of(name));
    const test_support::FifosInPlace fifos(paths);
    bool bRecordRead = true;

    ASSERT_TRUE(fifos.finishes_within(
        [this, &bRecordRead] {
            start_run();
            bRecordRead = giboRead(0);
        },
        kStuckAfter));
    EXPECT_TRUE(ex_bFirst);
    EXPECT_FALSE(bRecordRead);
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), (Bytes{0x00, 0x01, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_FALSE(test_support::FifosInPlace::is_fifo(path_of(GAME_INFO_FILE_NAME)));
    EXPECT_TRUE(test_support::FifosInPlace::is_fifo(path_of(GIBO_NAME_FILE_NAME))) << "only read, never written";
}

}  // namespace
