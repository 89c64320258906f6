#pragma once

#include <string>

#include "state/save_writes.h"

// The four save files: byte images of ex_cInfo, ex_cGameInfo, ex_cLocalGame
// and ex_cAchieve in the writable directory. The shared variables are what
// the game works with; the writers copy them into the records before saving,
// so always save through a writer.

constexpr const char* INFO_FILE_NAME = "tmarkinfo.dat";
constexpr const char* GAME_INFO_FILE_NAME = "tmarkgame.dat";
constexpr const char* LOCAL_GAME_FILE_NAME = "tmarklocal.dat";
constexpr const char* ACHIEVE_FILE_NAME = "tmarkach.dat";
constexpr int LOCAL_GAME_FILE_SIZE = 2;

// Full paths, empty until the matching reader has run once.
extern std::string g_strInfoName;
extern std::string g_strGameInfoName;
extern std::string g_strLocalName;
extern std::string g_strAchieveName;

// The writable directory

// Sets the directory the save and record files live in (with or without a
// trailing '/'). Called once at start-up, before any reader; the readers
// build their path strings from it. While it is empty every path stays empty
// and every reader and writer fails. A read-only directory is only read:
// every writer fails without touching it.
void setSaveDirectory(const std::string& directory, SaveAccess access = SaveAccess::ReadWrite);
// The directory with a trailing '/', or empty when none has been set.
const std::string& saveDirectory();
// Fills `path` with the directory followed by `fileName` if it is still
// empty; true when `path` is usable afterwards.
bool fillSavePath(std::string& path, const char* fileName);

// Readers and writers: true on success; false when the path is empty, the
// file cannot be opened or (readers) does not exist.

bool infoRead();
bool infoWrite();
bool infoGameRead();
bool infoGameWrite();
bool infoLocalGameRead();
bool infoLocalGameWrite();
bool infoAchieveRead();
bool infoAchieveWrite();

// Start-up and reset

// Loads every save file and the record names in start-up order, recreating
// each missing file from its defaults; a missing settings file marks the
// first run (ex_bFirst).
void loadSavedState();
// Clears the online record (counters, class, result slots) and saves the
// statistics file; the computer score, settings and achievements stay.
bool doReset();
