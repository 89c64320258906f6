#pragma once

#include <memory>

#include "ui/base_popup.h"

// The game's yes/no questions. Both pass every button to the game screen.
class GameConfirmPopup : public BasePopup {
protected:
    // The question, its place on the panel and the popup's kind.
    struct Question {
        std::int8_t kind;
        int message;
        engine::Vec2 position;
    };

    bool initQuestion(const Question& question);
};

// Forfeit and leave (kind 12).
class GameExitPopup : public GameConfirmPopup {
public:
    static std::unique_ptr<GameExitPopup> createPopup();
    bool init() override;
};

// Forfeit and restart (kind 13).
class GameRetryPopup : public GameConfirmPopup {
public:
    static std::unique_ptr<GameRetryPopup> createPopup();
    bool init() override;
};
