/*
 * Checks the small binary save files byte by byte: settings, game statistics, achievements and the
 * local game. Readers and writers move data between these files and the shared ex_ globals, and
 * loadSavedState runs the start-up load, creating files that do not exist yet. Tests imitate a
 * restart by putting the globals back to their load-time values and loading again from the same
 * directory, so what survives must have come from disk. A writer depends on its reader having run
 * first, and a failed write must leave the old file whole.
 */
#include "state_fixture.h"

#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"

#include <sys/resource.h>

#include <csignal>
#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Starts a new "run" of the program on the same directory: load-time values,
// then the start-up load.
class SaveFilesTest : public SaveDirTest {
protected:
    // The order matters: the globals are reset first so that nothing leaks over from the previous
    // run, and the directory must be set before the load looks for files in it.
    void start_run()
    {
        restoreLoadTimeState();
        setSaveDirectory(m_dir.string());
        loadSavedState();
    }
};

TEST_F(SaveFilesTest, FreshInstallCreatesDefaults)
{
    start_run();

    EXPECT_TRUE(ex_bFirst);
    // Bytes 1 and 2 are the music and effect switches, both on, and bytes 4 to 7 hold the undo
    // count of 3, lowest byte first.
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), (Bytes {0x00, 0x01, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME), Bytes(22, 0));
    EXPECT_EQ(file_bytes(ACHIEVE_FILE_NAME), Bytes(13, 0));
    EXPECT_EQ(file_bytes(LOCAL_GAME_FILE_NAME), Bytes(2, 0));
    // The record-name file is only read at start-up, never created, and no
    // temporary file is left behind.
    EXPECT_EQ(file_names(),
              (std::vector<std::string> {ACHIEVE_FILE_NAME, GAME_INFO_FILE_NAME, INFO_FILE_NAME, LOCAL_GAME_FILE_NAME}));
    EXPECT_TRUE(isMusicOn());
    EXPECT_TRUE(isEffectOn());
    EXPECT_EQ(ex_nUndoItem, 3);
}

TEST_F(SaveFilesTest, StartUpClearsStaleStatisticsBeforeLoading)
{
    // These values sit in memory with no file behind them. If start-up did not clear them first,
    // they would be written into the newly created file as if they were real.
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 9;
    ex_cGameInfo[GAME_INFO_RESULT_BYTE] = 1;
    ex_cGiboName[GIBO_NAMES_OFFSET] = '2';
    loadSavedState();

    EXPECT_EQ(savedClass(), 0);
    EXPECT_EQ(ex_cGiboName[GIBO_NAMES_OFFSET], 0);
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME), Bytes(22, 0));
}

TEST_F(SaveFilesTest, StatisticsLayoutPutsDrawsBeforeLosses)
{
    start_run();
    ex_nPlayer1Win = 5;
    ex_nPlayer1Draw = 2;
    ex_nPlayer1Lose = 1;
    ex_nAIScore = 16;
    const std::int8_t results[] = {1, 2, 121, 3, 122};
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 5;
    std::copy(std::begin(results), std::end(results), ex_cGameInfo + GAME_INFO_RESULT_BYTE);
    ASSERT_TRUE(infoGameWrite());

    // Wins, draws and losses take four bytes each, then come the class, five results and the
    // four-byte score: 12 + 1 + 5 + 4 = 22. Checking raw bytes matters here, because a reader and
    // writer that both swapped draws and losses would still pass the round trip below.
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME), (Bytes {0x05, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x05, 1, 2, 121,
                                                       3, 122, 0x10, 0, 0, 0}));

    start_run();
    EXPECT_EQ(ex_nPlayer1Win, 5);
    EXPECT_EQ(ex_nPlayer1Draw, 2);
    EXPECT_EQ(ex_nPlayer1Lose, 1);
    EXPECT_EQ(ex_nAIScore, 16);
    EXPECT_EQ(savedClass(), 5);
}

TEST_F(SaveFilesTest, IntegersAreLittleEndianAndSigned)
{
    start_run();
    // -2 is stored in two's complement as FE FF FF FF. The score has four different bytes, so any
    // wrong byte order would show.
    ex_nUndoItem = -2;
    ex_nAIScore = 0x01020304;
    ASSERT_TRUE(infoWrite());
    ASSERT_TRUE(infoGameWrite());

    EXPECT_EQ(file_bytes(INFO_FILE_NAME), (Bytes {0, 1, 1, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0}));
    const Bytes game = file_bytes(GAME_INFO_FILE_NAME);
    EXPECT_EQ(Bytes(game.begin() + 18, game.end()), (Bytes {0x04, 0x03, 0x02, 0x01}));

    start_run();
    EXPECT_EQ(ex_nUndoItem, -2);
    EXPECT_EQ(ex_nAIScore, 0x01020304);
}

TEST_F(SaveFilesTest, WriterBeforeItsReaderWritesNothing)
{
    const std::pair<const char*, std::function<bool()>> writers[] = {
        {"infoWrite", infoWrite},
        {"infoGameWrite", infoGameWrite},
        {"infoLocalGameWrite", infoLocalGameWrite},
        {"infoAchieveWrite", infoAchieveWrite},
    };
    // No reader has run in this test, so the writers have no file name to write to and must
    // refuse.
    for (const auto& [name, writer] : writers) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(writer());
    }
    EXPECT_TRUE(file_names().empty());
}

TEST_F(SaveFilesTest, ReadersFailWithoutDirectoryOrFile)
{
    setSaveDirectory("");
    EXPECT_FALSE(infoRead());
    EXPECT_TRUE(g_strInfoName.empty());

    setSaveDirectory(m_dir.string());
    // Off is the opposite of the default, so a failed read that restored defaults would be
    // noticed.
    ex_cInfo[INFO_MUSIC_BYTE] = 0;
    EXPECT_FALSE(infoRead());
    // The name is stored even though the file is missing. That is what lets a writer create the
    // file after a failed first read.
    EXPECT_EQ(g_strInfoName, path_of(INFO_FILE_NAME));
    // A failed read leaves the record as it was.
    EXPECT_FALSE(isMusicOn());
}

TEST_F(SaveFilesTest, ShortFileFillsOnlyTheBytesItHas)
{
    // Two bytes reach just as far as the music switch at byte 1. The effect switch at byte 2 is
    // beyond the end, so it keeps the value planted in memory.
    write_file(INFO_FILE_NAME, {0, 0});
    ex_cInfo[INFO_EFFECT_BYTE] = 1;
    ASSERT_TRUE(infoRead());

    EXPECT_FALSE(isMusicOn());
    EXPECT_TRUE(isEffectOn());
    // The undo count is taken from the record's bytes 4–7 whatever filled
    // them: here the load-time zeros, not the default of 3.
    EXPECT_EQ(ex_nUndoItem, 0);
}

TEST_F(SaveFilesTest, LongFileIsReadUpToTheRecordSize)
{
    // The record is 13 bytes, so 27 of these 40 must be dropped; index 12 is the last one that may
    // be filled.
    write_file(ACHIEVE_FILE_NAME, Bytes(40, 1));
    ASSERT_TRUE(infoAchieveRead());
    EXPECT_EQ(ex_cAchieve[12], 1);
    // The neighbouring record is untouched.
    EXPECT_EQ(ex_cGiboName[0], 0);
}

TEST_F(SaveFilesTest, LocalGameFileIgnoresItsSecondByte)
{
    write_file(LOCAL_GAME_FILE_NAME, {7, 9});
    ASSERT_TRUE(infoLocalGameRead());
    EXPECT_EQ(ex_cLocalGame, 7);

    ex_cLocalGame = 100;
    ASSERT_TRUE(infoLocalGameWrite());
    // The 9 read earlier is not carried over: the second byte is written as 0.
    EXPECT_EQ(file_bytes(LOCAL_GAME_FILE_NAME), (Bytes {100, 0}));
}

TEST_F(SaveFilesTest, DeletingFilesBetweenRuns)
{
    start_run();
    ex_cLocalGame = 7;
    ex_cInfo[INFO_MUSIC_BYTE] = 0;
    ex_cInfo[INFO_EFFECT_BYTE] = 0;
    ex_nUndoItem = 9;
    ex_nAIScore = 30;
    ASSERT_TRUE(infoLocalGameWrite());
    ASSERT_TRUE(infoWrite());
    ASSERT_TRUE(infoGameWrite());

    // Losing this file resets just the local game. The settings file is still there, so the run
    // does not count as the first.
    std::filesystem::remove(path_of(LOCAL_GAME_FILE_NAME));
    start_run();
    EXPECT_EQ(ex_cLocalGame, 0);
    EXPECT_EQ(file_bytes(LOCAL_GAME_FILE_NAME), Bytes(2, 0));
    EXPECT_FALSE(ex_bFirst);
    EXPECT_EQ(ex_nUndoItem, 9);

    // The settings file is the one that decides ex_bFirst. Its values return to their defaults,
    // while the score of 30 survives in the statistics file.
    std::filesystem::remove(path_of(INFO_FILE_NAME));
    start_run();
    EXPECT_TRUE(ex_bFirst);
    EXPECT_TRUE(isMusicOn());
    EXPECT_TRUE(isEffectOn());
    EXPECT_EQ(ex_nUndoItem, 3);
    EXPECT_EQ(ex_nAIScore, 30);
}

TEST_F(SaveFilesTest, ResetClearsOnlineRecordOnly)
{
    start_run();
    ex_nPlayer1Win = 5;
    ex_nPlayer1Lose = 4;
    ex_nPlayer1Draw = 3;
    ex_nAIScore = 16;
    ex_nUndoItem = 7;
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 2;
    ex_cGameInfo[GAME_INFO_RESULT_BYTE] = 1;
    // The first and the last of the five results are set, so clearing just part of the row would
    // show.
    ex_cGameInfo[GAME_INFO_RESULT_BYTE + 4] = 2;
    ex_cAchieve[1] = 1;
    ASSERT_TRUE(infoWrite());
    ASSERT_TRUE(infoAchieveWrite());
    const Bytes infoBefore = file_bytes(INFO_FILE_NAME);

    // doReset saves the statistics itself: the test does not call infoGameWrite, yet the file is
    // expected to hold the cleared record with the score of 16 at its end.
    ASSERT_TRUE(doReset());

    EXPECT_EQ(ex_nPlayer1Win, 0);
    EXPECT_EQ(ex_nPlayer1Lose, 0);
    EXPECT_EQ(ex_nPlayer1Draw, 0);
    EXPECT_EQ(ex_nAIScore, 16);
    EXPECT_EQ(ex_nUndoItem, 7);
    // Class 0 is what makes the main menu ask for a starting class again.
    EXPECT_EQ(savedClass(), 0);
    EXPECT_EQ(file_bytes(GAME_INFO_FILE_NAME), (Bytes {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                       0x10, 0, 0, 0}));
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), infoBefore);
    EXPECT_EQ(file_bytes(ACHIEVE_FILE_NAME)[1], 1);
}

// A write that dies half-way (here: the file-size limit stops it after four
// bytes) must leave the previous file exactly as it was.
TEST_F(SaveFilesTest, FailedWriteKeepsTheOldFile)
{
    start_run();
    const Bytes before = file_bytes(INFO_FILE_NAME);
    ex_nUndoItem = 50;

    rlimit previous {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignoring it turns
    // the overrun into an ordinary write error that infoWrite can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = previous;
    // Just the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    tiny.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    // The result is kept and checked after the limit and handler are back, because the limit holds
    // for the whole process and would hit the later file work too.
    const bool written = infoWrite();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(file_bytes(INFO_FILE_NAME), before);
    // Four is the number of files a fresh start creates.
    EXPECT_EQ(file_names().size(), 4u) << "a temporary file was left behind";
    // The new value stays in memory and the next write saves it.
    ASSERT_TRUE(infoWrite());
    EXPECT_EQ(file_bytes(INFO_FILE_NAME)[4], 50);
}

TEST_F(SaveFilesTest, WriteIntoMissingDirectoryFails)
{
    // The name is set by hand to a subfolder that does not exist, which also shows that the writer
    // does not create folders.
    g_strAchieveName = (m_dir / "gone" / ACHIEVE_FILE_NAME).string();
    EXPECT_FALSE(infoAchieveWrite());
    EXPECT_TRUE(file_names().empty());
}

TEST(SharedStateDefaults, FirstRunValues)
{
    // The globals are shared by all tests in the process, so the defaults are restored before
    // being checked.
    restoreLoadTimeState();
    EXPECT_EQ(ex_cPlayType, PLAY_TYPE_AI);
    EXPECT_EQ(ex_cPlayer1, COLOR_WHITE);
    EXPECT_EQ(ex_cPlayer2, COLOR_BLACK);
    EXPECT_EQ(ex_cPlayer2Class, 18);
    EXPECT_EQ(ex_cLanguage, 1);
    EXPECT_EQ(ex_nUndoItem, 3);
    EXPECT_TRUE(isMusicOn());
    EXPECT_TRUE(isEffectOn());
    EXPECT_EQ(ex_fScreenScaleX, 1.0f);
    EXPECT_EQ(ex_fScreenScaleY, 1.0f);
}

TEST(SharedStateBounds, SavedClassIgnoresValuesOffTheLadder)
{
    restoreLoadTimeState();
    // Classes run from 1 to 18 and 0 means none chosen. 18 is kept, while 19, one step beyond,
    // reads as 0, as do negative values.
    const std::pair<std::int8_t, int> cases[] = {{0, 0}, {1, 1}, {18, 18}, {19, 0}, {-1, 0}, {127, 0}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        ex_cGameInfo[GAME_INFO_CLASS_BYTE] = stored;
        EXPECT_EQ(savedClass(), expected);
    }
    // A plain TEST has no fixture to tidy up after it, so the last planted class is removed here.
    restoreLoadTimeState();
}

}  // namespace
