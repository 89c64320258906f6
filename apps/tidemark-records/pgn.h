#pragma once

#include <string>

#include "record_replay.h"

// Portable Game Notation for replayed game records.
namespace records {

// When a record was saved: its slot name's ten digits YYMMDDhhmm, local time.
struct SavedAt {
    bool m_bValid = false;
    int m_nYear = 0;  // with the century
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nHour = 0;
    int m_nMinute = 0;
};
// The name's digits, or an invalid time when they are not a date and a time.
SavedAt saved_at(const std::string& name);

// "2024-03-05 14:07", or "?" for an invalid time.
std::string saved_at_text(const SavedAt& time);

// "white" or "black", as the record's colour byte has it.
std::string color_word(int color);

// The class as a player reads it: "Class 9", or "Class ?" when the stored
// byte is no class.
std::string class_name(int value);

// The result for the recording player: "won", "lost", "drawn", or
// "unfinished" for a record that does not end in one.
std::string player_outcome(const ReplayedRecord& record);

// The name of the side of `color`: the recording player is "Player", the
// other "Opponent" with the stored country ("Opponent (KR)").
std::string player_name(const ReplayedRecord& record, int color);

// One game in PGN export form: the Seven Tag Roster (Event, Site, Date,
// Round, White, Black, Result), then Time (the local time the record was
// saved, to the minute, its seconds "??" as the record has none) with a
// TimeNote saying so, PlayerColor, PlayerClass, OpponentClass,
// OpponentCountry, Termination and PlyCount where known, a
// blank line, the movetext in lines of at most 79 characters with the notes
// as comments before the result, and a blank line.
std::string pgn_game(const ReplayedRecord& record, const std::string& slotName);

}  // namespace records
