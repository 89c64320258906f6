#pragma once

#include <cstdint>
#include <memory>

#include "ui/base_popup.h"

// The main menu's yes/no questions. They pass every button to the menu.

// The exit question's third button: the maker's other games.
constexpr int POPUP_TAG_EXIT_MORE = 2;

class MenuQuestionPopup : public BasePopup {
protected:
    enum class PanelPlace { Centre, NearBottom };

    // What differs between the questions.
    struct Question {
        std::int8_t kind;
        engine::Size panelSize;
        PanelPlace panelPlace;
        int message;
        engine::Vec2 messagePosition;
    };

    // Builds the panel with its message, yes and no; returns the panel, null
    // when the popup cannot be made.
    engine::Node* initQuestion(const Question& question);
};

// "Close the game?" (kind 1), with yes, no and more.
class ExitPopup : public MenuQuestionPopup {
public:
    static std::unique_ptr<ExitPopup> createPopup();
    bool init() override;
};

// The request for a review in the store (kind 6).
class ReviewPopup : public MenuQuestionPopup {
public:
    static std::unique_ptr<ReviewPopup> createPopup();
    bool init() override;
};

// "Reset the online record?" (kind 9).
class RecordInitPopup : public MenuQuestionPopup {
public:
    static std::unique_ptr<RecordInitPopup> createPopup();
    bool init() override;
};
