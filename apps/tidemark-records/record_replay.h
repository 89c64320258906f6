#pragma once

#include <string>
#include <vector>

// A stored game record replayed through the chess core into the moves a
// chess program reads.
namespace records {

struct ReplayedRecord {
    int m_nPlayerColor = 0;  // the recording player's colour, 0 white or 6 black
    int m_nPlayerClass = 0;  // as stored: 1 (top) to 18, anything else unknown
    int m_nOpponentClass = 0;
    std::string m_strOpponentCountry;  // two letters, or empty when none is stored
    std::vector<std::string> m_moves;  // the sound plies in SAN, with check and mate marks
    std::string m_strResult = "*";     // "1-0", "0-1", "1/2-1/2" or "*"
    std::string m_strTermination;      // "normal", "time forfeit", or empty when the record does not say
    std::vector<std::string> m_notes;  // what was wrong with a damaged record, and how the game ended
};

// Replays the record loaded in ex_ucGibo from the initial position, with the
// recording player at the bottom as the game's replay has it. Plies are taken
// while they are sound: the first ply that is not a legal move of the side to
// move ends the game there with a note and result "*"; a promotion whose
// entry names no piece is read as a queen, with a note. A time-out ply ends
// the game as a loss on time for the side whose clock ran out.
ReplayedRecord replay_loaded_record();

}  // namespace records
