#pragma once

#include <cstdint>
#include <memory>

#include "ui/base_popup.h"

// The end of a game against the computer or between two players: a result
// bar, a picture, a looping result animation, and rematch, share and close
// buttons. Share opens the host's link itself; the rest go to the game screen.
class GameResultPopup : public BasePopup {
public:
    void cb_popupmenu_touched(engine::Button& button) override;

protected:
    // What differs between results: the images and which animation plays
    // where (`animationDrop` below the panel's top).
    struct Look {
        const char* szBarImage;
        const char* szPictureImage;
        const char* szAnimation;
        float animationDrop;
    };

    // Builds the panel once; later calls change nothing.
    void buildResult(const Look& look);

private:
    engine::Sprite* m_pPanel = nullptr;
};

// Against the computer (kind 15).
class AiResultPopup : public GameResultPopup {
public:
    static std::unique_ptr<AiResultPopup> createPopup();
    bool init() override;
    // Builds the panel for result code `result`.
    void setResult(std::int8_t result);
};

// Two players on one device (kind 16).
class TwoResultPopup : public GameResultPopup {
public:
    static std::unique_ptr<TwoResultPopup> createPopup();
    bool init() override;
    // Builds the panel for result code `result`.
    void setResult(std::int8_t result);
};
