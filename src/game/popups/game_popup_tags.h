#pragma once

// Tags of the in-game popups' buttons, beside POPUP_TAG_YES and
// POPUP_TAG_CLOSE.

// The pause popup's sound switches, which never reach the game screen: the
// popup acts on them itself. Each is named after the state its button shows;
// pressing it switches to the other one.
constexpr int POPUP_TAG_EFFECT_ON_BTN = 3;
constexpr int POPUP_TAG_EFFECT_OFF_BTN = 4;
constexpr int POPUP_TAG_MUSIC_ON_BTN = 5;
constexpr int POPUP_TAG_MUSIC_OFF_BTN = 6;

constexpr int POPUP_TAG_MAIN = 88;
constexpr int POPUP_TAG_RETRY = 89;
// The promotion choices: POPUP_TAG_PROMOTION_FIRST + 0..3 is queen, rook,
// bishop, knight.
constexpr int POPUP_TAG_PROMOTION_FIRST = 90;
constexpr int POPUP_TAG_PROMOTION_LAST = 93;
constexpr int POPUP_TAG_REMATCH = 94;
constexpr int POPUP_TAG_SAVE_RECORD = 95;
constexpr int POPUP_TAG_SHARE = 96;
