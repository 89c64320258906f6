/*
 * Moves the shared variables to and from fixed-size byte records, each saved as its own file.
 * Tables of offsets link integer variables to their bytes: a read copies them out once the file
 * has arrived, and a write copies them in just before saving. The directory must be set first and
 * each reader run before its writer, because the readers fill the path strings and a writer fails
 * on an empty one.
 */
#include "state/save_files.h"

#include "state/byte_file.h"
#include "state/gibo_files.h"
#include "state/save_writes.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cstdint>
#include <span>

std::string g_strInfoName;
std::string g_strGameInfoName;
std::string g_strLocalName;
std::string g_strAchieveName;

namespace {

std::string g_strSaveDirectory;

// An integer variable and where its image sits in a record.
struct IntField {
    int offset;
    std::int32_t* variable;
};

const IntField INFO_FIELDS[] = {
    {INFO_UNDO_OFFSET, &ex_nUndoItem},
};

// Draws come before losses on disk.
const IntField GAME_INFO_FIELDS[] = {
    {GAME_INFO_WIN_OFFSET, &ex_nPlayer1Win},
    {GAME_INFO_DRAW_OFFSET, &ex_nPlayer1Draw},
    {GAME_INFO_LOSE_OFFSET, &ex_nPlayer1Lose},
    {GAME_INFO_AI_SCORE_OFFSET, &ex_nAIScore},
};

void copy_fields_out(std::span<const std::int8_t> record, std::span<const IntField> fields)
{
    for (const IntField& field : fields)
        *field.variable = getInt32LE(record, field.offset);
}

void copy_fields_in(std::span<std::int8_t> record, std::span<const IntField> fields)
{
    for (const IntField& field : fields)
        putInt32LE(record, field.offset, *field.variable);
}

bool read_record(std::string& path, const char* fileName, std::span<std::int8_t> record,
                 std::span<const IntField> fields = {})
{
    if (!fillSavePath(path, fileName) || !readSaveFile(path, std::as_writable_bytes(record)))
        return false;
    // Reached only after a successful read, so a failed one leaves the variables as they were,
    // ready to be written as defaults.
    copy_fields_out(record, fields);
    return true;
}

bool write_record(const std::string& path, std::span<std::int8_t> record,
                  std::span<const IntField> fields = {})
{
    if (path.empty())
        return false;
    copy_fields_in(record, fields);
    return writeSaveFile(path, std::as_bytes(record));
}

}  // namespace

void setSaveDirectory(const std::string& directory, SaveAccess access)
{
    setSaveAccess(access);
    g_strSaveDirectory = directory;
    // An empty directory gets no slash, since "/" would turn it into the root directory.
    if (!g_strSaveDirectory.empty() && g_strSaveDirectory.back() != '/')
        g_strSaveDirectory.push_back('/');
}

const std::string& saveDirectory()
{
    return g_strSaveDirectory;
}

bool fillSavePath(std::string& path, const char* fileName)
{
    // A path already filled is kept, so a directory set later does not change it.
    if (path.empty() && !g_strSaveDirectory.empty())
        path = g_strSaveDirectory + fileName;
    return !path.empty();
}

bool infoRead()
{
    return read_record(g_strInfoName, INFO_FILE_NAME, ex_cInfo, INFO_FIELDS);
}

bool infoWrite()
{
    return write_record(g_strInfoName, ex_cInfo, INFO_FIELDS);
}

bool infoGameRead()
{
    return read_record(g_strGameInfoName, GAME_INFO_FILE_NAME, ex_cGameInfo, GAME_INFO_FIELDS);
}

bool infoGameWrite()
{
    return write_record(g_strGameInfoName, ex_cGameInfo, GAME_INFO_FIELDS);
}

bool infoLocalGameRead()
{
    // The second byte is padding and ignored.
    std::int8_t record[LOCAL_GAME_FILE_SIZE] = {ex_cLocalGame, 0};
    if (!read_record(g_strLocalName, LOCAL_GAME_FILE_NAME, record))
        return false;
    // The record began with the current value, so a file too short to hold this byte leaves the
    // variable unchanged.
    ex_cLocalGame = record[0];
    return true;
}

bool infoLocalGameWrite()
{
    std::int8_t record[LOCAL_GAME_FILE_SIZE] = {ex_cLocalGame, 0};
    return write_record(g_strLocalName, record);
}

bool infoAchieveRead()
{
    return read_record(g_strAchieveName, ACHIEVE_FILE_NAME, ex_cAchieve);
}

bool infoAchieveWrite()
{
    return write_record(g_strAchieveName, ex_cAchieve);
}

void loadSavedState()
{
    ex_bFirst = false;
    // A short file fills only the front of its record and still counts as read, so the rest must
    // already be zero.
    std::fill(std::begin(ex_cGameInfo), std::end(ex_cGameInfo), 0);
    std::fill(std::begin(ex_cGiboName), std::end(ex_cGiboName), 0);

    // Each file is read first and, when that fails, written with its defaults.
    ex_bFirst = !infoRead();
    if (ex_bFirst)
        infoWrite();
    if (!infoGameRead())
        infoGameWrite();
    if (!infoAchieveRead())
        infoAchieveWrite();
    // No defaults are written when this fails: the table stays zeroed, which makes each slot read
    // as unused.
    giboNameRead();
    ex_cLocalGame = 0;
    if (!infoLocalGameRead())
        infoLocalGameWrite();
}

bool doReset()
{
    ex_nPlayer1Win = 0;
    ex_nPlayer1Lose = 0;
    ex_nPlayer1Draw = 0;
    // Clears 1 + 5 bytes, 12 to 17, and stops just before the computer score at 18. The counters'
    // own bytes are refreshed from the zeroed variables by the write below.
    std::fill_n(ex_cGameInfo + GAME_INFO_CLASS_BYTE, 1 + GAME_INFO_RESULT_COUNT, 0);
    return infoGameWrite();
}
