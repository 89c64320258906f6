/*
 * Takes the host's reports into the shared state. Language reports arrive either as raw byte
 * arrays with a language code or as a ready index, and both routes end in store_language_etc.
 * Rewards, achievements and restored progress change the ex_ globals first and call the write
 * functions afterwards, so the files receive the new values. Sign-in messages touch no globals
 * here and go to the message queue instead.
 */
#include "bridge/host_setters.h"

#include "bridge/host_calls.h"
#include "bridge/message_queue.h"
#include "engine/render/texture.h"
#include "state/save_files.h"
#include "state/shared_state.h"
#include "state/tables.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string_view>

namespace {

constexpr int ACHIEVEMENT_COUNT = ACHIEVE_RECORD_SIZE;
constexpr int LANGUAGE_CHINESE_TRADITIONAL = 3;
constexpr int LANGUAGE_CHINESE_SIMPLIFIED = 9;

struct LanguageCode {
    std::string_view code;
    int index;
};

// Chinese is decided by the region as well, below.
constexpr LanguageCode LANGUAGE_CODES[] = {
    {"ko", 0}, {"ja", 2},  {"es", 4},  {"ru", 5},  {"pt", 6},  {"fr", 7},  {"de", 8},
    {"it", 10}, {"th", 11}, {"in", 12}, {"vi", 13}, {"hi", 14}, {"tr", 15},
};

// Copies the whole array into `buffer` when it fits with a terminator after
// it, padding bytes included; otherwise leaves the buffer empty.
template <std::size_t N>
void copy_if_fits(std::span<const char> bytes, char (&buffer)[N])
{
    // Zeroing first supplies the terminator: with N = 4, three bytes are copied and the fourth
    // stays zero, while four bytes are not copied at all.
    std::fill_n(buffer, N, '\0');
    if (bytes.size() < N)
        std::copy(bytes.begin(), bytes.end(), buffer);
}

template <std::size_t N>
void copy_unless_empty(const char* text, char (&buffer)[N])
{
    // An empty text keeps the stored value, so an array too long for its buffer, which arrives
    // here as an empty text, does not erase the earlier country or version.
    if (!text || text[0] == '\0')
        return;
    std::fill_n(buffer, N, '\0');
    // A longer text is cut to N - 1 characters, which leaves the last zero in place as terminator.
    const std::string_view kept = std::string_view(text).substr(0, N - 1);
    std::copy(kept.begin(), kept.end(), buffer);
}

void store_language_etc(int lang, const char* country, const char* version)
{
    // The range is tested on the int before narrowing; 256 would otherwise become 0 and select
    // Korean.
    ex_cLanguage = static_cast<std::int8_t>(lang >= 0 && lang < LANGUAGE_COUNT ? lang : LANGUAGE_ENGLISH);
    engine::set_asset_variant_folder(languageAssetFolder(ex_cLanguage));
    copy_unless_empty(country, ex_szPlayer1Flag);
    copy_unless_empty(version, ex_szVername);
}

}  // namespace

int languageIndexForCode(const char* code)
{
    if (!code)
        return LANGUAGE_ENGLISH;
    const std::string_view text(code);
    if (text.size() < 2)
        return LANGUAGE_ENGLISH;
    // Only the first two letters choose the language, so "pt" and "pt_BR" both give 6. The match
    // is case-sensitive: "KO" falls back to English.
    const std::string_view language = text.substr(0, 2);
    // The region starts at position 3, so "zh_TW" gives 3 and "zh_HK" gives 9. For a bare "zh" the
    // min yields position 2, the end of the text, where substr returns an empty region instead of
    // throwing; the result is 9.
    if (language == "zh")
        return text.substr(std::min<std::size_t>(3, text.size()), 2) == "TW" ? LANGUAGE_CHINESE_TRADITIONAL
                                                                            : LANGUAGE_CHINESE_SIMPLIFIED;
    const auto* match = std::find_if(std::begin(LANGUAGE_CODES), std::end(LANGUAGE_CODES),
                                     [language](const LanguageCode& entry) { return entry.code == language; });
    return match == std::end(LANGUAGE_CODES) ? LANGUAGE_ENGLISH : match->index;
}

void storeCountryLangVername(std::span<const char> country, std::span<const char> language,
                             std::span<const char> version)
{
    char countryBuffer[COUNTRY_BUFFER_SIZE];
    char languageBuffer[LANGUAGE_BUFFER_SIZE];
    char versionBuffer[VERSION_BUFFER_SIZE];
    copy_if_fits(country, countryBuffer);
    copy_if_fits(language, languageBuffer);
    copy_if_fits(version, versionBuffer);
    store_language_etc(languageIndexForCode(languageBuffer), countryBuffer, versionBuffer);
}

void setCountryLangVername(std::span<const char> country, std::span<const char> language,
                           std::span<const char> version)
{
    storeCountryLangVername(country, language, version);
    clearCommonMsg();
}

void setLanguageEtc(int lang, const char* country, const char* version)
{
    store_language_etc(lang, country, version);
    clearCommonMsg();
}

void setMultiPlayMessage(const char* data, int length)
{
    // Null data passes only with length 0, and then six zero bytes are queued.
    if (length < 0 || length > MESSAGE_SIZE || (!data && length > 0))
        return;
    // setCommonMsg accepts exactly MESSAGE_SIZE bytes, so a two-byte report is sent on as those
    // two and four zeros.
    char message[MESSAGE_SIZE] = {};
    if (data)
        std::copy_n(data, length, message);
    setCommonMsg(message, MESSAGE_SIZE);
}

void setRewardAdLoaded()
{
    ex_cRewardAdLoad = 1;
}

void setRewardAdUndo(int n)
{
    if (n < 1)
        return;
    ex_nUndoItem = saturatingAdd(ex_nUndoItem, n);
    infoWrite();
    ex_bRewardAdUndo = true;
    // The longest text, ten digits, " Reward" and the terminator, takes 18 bytes.
    char toast[32];
    std::snprintf(toast, sizeof toast, "%d Reward", n);
    doToastMessage(toast);
}

void setAchievement(int index)
{
    if (index < 0 || index >= ACHIEVEMENT_COUNT)
        return;
    ex_cAchieve[index] = 1;
    infoAchieveWrite();
}

void setSavedData(int wins, int losses, int draws, int score, int undo, const char* block, int length)
{
    // Tested before the first assignment, so a refused block leaves the win, loss and undo counts
    // as they were too.
    if (!block || length != PROGRESS_BLOCK_SIZE)
        return;
    ex_nPlayer1Win = wins;
    ex_nPlayer1Lose = losses;
    ex_nPlayer1Draw = draws;
    ex_nAIScore = score;
    ex_nUndoItem = undo;
    const auto bytes = std::span(block, PROGRESS_BLOCK_SIZE);
    // The block is read from both ends: bytes 0–5 are the class and five results, byte 6 the
    // review counter, and bytes 7–19 the achievements.
    const auto ladder = bytes.first(1 + GAME_INFO_RESULT_COUNT);
    std::copy(ladder.begin(), ladder.end(), ex_cGameInfo + GAME_INFO_CLASS_BYTE);
    ex_cInfo[INFO_REVIEW_BYTE] = static_cast<std::int8_t>(bytes[ladder.size()]);
    const auto achieve = bytes.last(ACHIEVE_RECORD_SIZE);
    std::copy(achieve.begin(), achieve.end(), ex_cAchieve);
    infoWrite();
    infoGameWrite();
    infoAchieveWrite();
}
