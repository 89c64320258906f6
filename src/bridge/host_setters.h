#pragma once

#include <span>

// What the host's entry points do, as plain functions of the main thread
// (bridge/jni_entry_points.cpp hands each call over to it).

// Buffer sizes for the host's texts, terminator included.
constexpr int COUNTRY_BUFFER_SIZE = 4;
constexpr int LANGUAGE_BUFFER_SIZE = 16;
constexpr int VERSION_BUFFER_SIZE = 12;

// Language index 0–15 of a host language code such as "ko", "zh_TW" or
// "pt_BR"; English (1) for anything not listed.
int languageIndexForCode(const char* code);

// Copies each byte array into a zeroed buffer if it fits (an array too long
// for its buffer leaves it empty, whatever bytes it holds), maps the language
// code and calls setLanguageEtc.
void setCountryLangVername(std::span<const char> country, std::span<const char> language,
                           std::span<const char> version);
// The same without emptying the message queue, for an entry point that
// empties it at the moment of the host's report and stores the rest later
// on the main thread.
void storeCountryLangVername(std::span<const char> country, std::span<const char> language,
                             std::span<const char> version);
// Sets the language (English for an index outside 0–15), the country and
// version when not empty, and empties the message queue.
void setLanguageEtc(int lang, const char* country, const char* version);
// Queues a message of up to 6 bytes, zero-filled; longer ones are dropped.
void setMultiPlayMessage(const char* data, int length);
// A rewarded advert is ready to be offered.
void setRewardAdLoaded();
// Adds n (at least 1) undo items, saves the settings, flags the game screen
// and shows the "%d Reward" toast.
void setRewardAdUndo(int n);
// Marks achievement byte 0–12 as reported and saves the achievement file.
void setAchievement(int index);
// Restores the progress kept by the host; ignored unless the block is the
// 20 bytes of makeProgressBlock(). Saves settings, statistics, achievements.
void setSavedData(int wins, int losses, int draws, int score, int undo, const char* block, int length);
