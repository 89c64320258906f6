/*
 * Keeps byte copies of the shared variables and writes them back on request. One list pairs each
 * variable's live memory with a buffer; remembering fills the buffers and restoring copies them
 * out. Remembering must come first, because a restore from empty buffers leaves those variables
 * unchanged.
 */
#include "load_time_state.h"

#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace {

// One variable's bytes and where they live.
struct SavedBytes {
    std::span<std::byte> live;
    std::vector<std::byte> saved;
};

// The bytes are copied raw, so T must be trivially copyable; a type that owns memory, such as
// std::string, does not belong here.
template <typename T>
SavedBytes bytes_of(T& variable)
{
    return {std::as_writable_bytes(std::span(&variable, 1)), {}};
}

std::vector<SavedBytes>& snapshot()
{
    // A shared variable missing from this list keeps whatever value the previous test gave it.
    static std::vector<SavedBytes> variables = {
        bytes_of(ex_cPlayType),     bytes_of(ex_cPlayer1),      bytes_of(ex_cPlayer2),
        bytes_of(ex_cAiLevel),      bytes_of(ex_cPlayer2Class), bytes_of(ex_szPlayer1Flag),
        bytes_of(ex_szPlayer2Flag), bytes_of(ex_cInfo),         bytes_of(ex_nUndoItem),
        bytes_of(ex_cGameInfo),     bytes_of(ex_nPlayer1Win),   bytes_of(ex_nPlayer1Lose),
        bytes_of(ex_nPlayer1Draw),  bytes_of(ex_nAIScore),      bytes_of(ex_cLocalGame),
        bytes_of(ex_cAchieve),      bytes_of(ex_cGiboName),     bytes_of(ex_ucGibo),
        bytes_of(ex_cSelectIdx),    bytes_of(ex_cLanguage),     bytes_of(ex_szVername),
        bytes_of(ex_cLogin),        bytes_of(ex_cRewardAdLoad), bytes_of(ex_bRewardAdUndo),
        bytes_of(ex_bCall),         bytes_of(ex_bFirst),        bytes_of(ex_cMsg),
        bytes_of(ex_fScreenScaleX), bytes_of(ex_fScreenScaleY),
    };
    return variables;
}

// Strings manage their own storage, so they are cleared on restore rather than saved as bytes.
std::string* const PATH_STRINGS[] = {
    &g_strInfoName, &g_strGameInfoName, &g_strLocalName, &g_strAchieveName, &g_strGiboName, &g_strChessGibo,
};

}  // namespace

void rememberLoadTimeState()
{
    for (SavedBytes& variable : snapshot())
        variable.saved.assign(variable.live.begin(), variable.live.end());
}

void restoreLoadTimeState()
{
    for (SavedBytes& variable : snapshot())
        std::copy(variable.saved.begin(), variable.saved.end(), variable.live.begin());
    for (std::string* path : PATH_STRINGS)
        path->clear();
    setSaveDirectory("");
}
