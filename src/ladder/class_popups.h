#pragma once

#include <memory>

#include "ui/base_popup.h"

// The class popups of the main menu. Both pass every button to the menu.

// The two answers of the starting-class choice.
constexpr int POPUP_TAG_START_CLASS_18 = 15;
constexpr int POPUP_TAG_START_CLASS_10 = 16;

// The choice of a starting class (kind 3): Class 18 or Class 10. The menu
// opens it while no class is set and gives it no way out but an answer.
class ClassSelectPopup : public BasePopup {
public:
    static std::unique_ptr<ClassSelectPopup> createPopup();
    // The class an answer's tag stands for; 0 for any other tag.
    static int startingClassForTag(int tag);

    bool init() override;
};

// The help on the ladder's rules (kind 4): a picture, three lines in the
// player's language and a close button.
class ClassInfoPopup : public BasePopup {
public:
    static std::unique_ptr<ClassInfoPopup> createPopup();

    bool init() override;
};
