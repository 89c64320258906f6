#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/core/action.h"

// What the menu's class panel and the online result show of the ladder, read
// from the shared state. Everything here is a plain reading; the screens
// place the nodes.

// Images of the class block
constexpr const char* CLASS_NOW_IMAGE = "main/main_class_now.webp";
constexpr const char* CLASS_DOWN_IMAGE = "main/main_class_down.webp";
constexpr const char* CLASS_UP_IMAGE = "main/main_class_up.webp";
constexpr const char* CLASS_ARROW_LEFT_IMAGE = "main/main_myclass_arrow_l.webp";
constexpr const char* CLASS_ARROW_RIGHT_IMAGE = "main/main_myclass_arrow_r.webp";
constexpr const char* CLASS_ARROW_LOSS_IMAGE = "main/main_myclass_down.webp";
constexpr const char* CLASS_ARROW_WIN_IMAGE = "main/main_myclass_up.webp";
constexpr const char* WIN_POINT_GAUGE_IMAGE = "main/main_winningpoint_gage.webp";
constexpr const char* WIN_POINT_DOT_IMAGE = "main/main_winningpoint.webp";
constexpr const char* CLASS_TEXT_FONT = "fonts/arial.ttf";
constexpr float CLASS_TEXT_SIZE = 20;

// Geometry shared by both class blocks, in units from the block's centre line
constexpr int CLASS_ARROWS_PER_SIDE = 3;
constexpr float CLASS_ARROW_FIRST_OFFSET = 82;
constexpr float CLASS_ARROW_SPACING = 30;
constexpr float CLASS_DOWN_SIDE_OFFSET = -209;
constexpr float CLASS_UP_SIDE_OFFSET = 211;
constexpr float CLASS_SIDE_EMBLEM_SCALE = 0.8f;
constexpr float WIN_POINT_DOT_SPACING = 16;

// The ladder as the class block shows it.
struct ClassProgress {
    // 1–18; 0 when no class is chosen or the byte is damaged.
    int nClass = 0;
    // The demotion side's class: one below, Class 18 for Class 18.
    int nLowerClass = 0;
    // The promotion side's class: one above; 0 for Class 1, which has no sides.
    int nUpperClass = 0;
    // Class 1 only: the dots to draw, 0–30.
    int nWinPoints = 0;
    // Filled arrows from the result slots, at most two a side (a third
    // changes the class).
    int nLossArrows = 0;
    int nWinArrows = 0;

    friend bool operator==(const ClassProgress&, const ClassProgress&) = default;
};
ClassProgress classProgress();

// "main/main_class<n>.webp"; empty (no image) for a class outside 1–18.
std::string classEmblemImage(int classNumber);
// "Class <n>".
std::string classNameText(int classNumber);
// The x of empty or filled arrow `index` (0–2) from the centre line: to the
// left for the loss side, to the right for the win side.
float lossArrowOffset(int index);
float winArrowOffset(int index);

// One side of the class block, as the menu's panel and the online result
// popup draw it: demotion on the left, promotion on the right.
struct ClassSide {
    const char* szBadgeImage;
    float fOffsetX;
    int ClassProgress::*pClass;
    const char* szEmptyArrowImage;
    const char* szFilledArrowImage;
    int ClassProgress::*pFilledArrows;
    float (*arrowOffset)(int index);
};

inline constexpr ClassSide CLASS_SIDES[] = {
    {CLASS_DOWN_IMAGE, CLASS_DOWN_SIDE_OFFSET, &ClassProgress::nLowerClass, CLASS_ARROW_LEFT_IMAGE,
     CLASS_ARROW_LOSS_IMAGE, &ClassProgress::nLossArrows, &lossArrowOffset},
    {CLASS_UP_IMAGE, CLASS_UP_SIDE_OFFSET, &ClassProgress::nUpperClass, CLASS_ARROW_RIGHT_IMAGE,
     CLASS_ARROW_WIN_IMAGE, &ClassProgress::nWinArrows, &winArrowOffset},
};
// A filled arrow's blink, for ever: fade out over 0.5 s, fade in over 0.5 s.
std::unique_ptr<engine::Action> makeArrowBlink();

// The online record line: games, wins, losses, draws and the win rate, each
// a number followed by its unit word.
constexpr int RECORD_LINE_ENTRY_COUNT = 5;
constexpr const char* RECORD_LINE_FONT = "fonts/arial.ttf";
constexpr float RECORD_LINE_TEXT_SIZE = 28;
// The unit word starts this far right of its number's right edge.
constexpr float RECORD_LINE_UNIT_GAP = 5;

struct RecordLineEntry {
    std::string strNumber;
    // Korean, Japanese or English as the image sets go; "%" in every language.
    const char* szUnit = "";
    // The x of the number's right edge, from the panel's centre line.
    float fOffsetX = 0;
};
// From the online counters; a win rate of wins × 100 / games, "0" with no games.
std::array<RecordLineEntry, RECORD_LINE_ENTRY_COUNT> classRecordLine();
