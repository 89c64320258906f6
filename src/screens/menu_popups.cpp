/*
 * Turns a popup kind into a new popup by searching one table of kinds and maker functions, and
 * lets the menu reach two particular popups through the BasePopup it holds. Those later calls test
 * the real type with dynamic_cast, so a popup of another type is passed over. The menu can open a
 * kind only if it has a row in the table.
 */
#include "screens/menu_popups.h"

#include <array>

#include "consent/gdpr_popups.h"
#include "ladder/class_popups.h"
#include "online/popups/multi_waiting_popup.h"
#include "screens/popups/game_center_popup.h"
#include "screens/popups/gibo_popup.h"
#include "screens/popups/option_popup.h"
#include "screens/popups/question_popups.h"

namespace {

constexpr int NO_GIBO_SLOT = -1;

using PopupMaker = std::unique_ptr<BasePopup> (*)();

struct MenuPopupKind {
    std::int8_t kind;
    PopupMaker maker;
};

// Gives the popup classes one common function signature, so that their makers fit the single
// PopupMaker column.
template <class T>
std::unique_ptr<BasePopup> makePopup()
{
    return T::createPopup();
}

constexpr std::array MENU_POPUPS{
    MenuPopupKind{POPUP_KIND_EXIT, &makePopup<ExitPopup>},
    MenuPopupKind{POPUP_KIND_OPTION, &makePopup<OptionPopup>},
    MenuPopupKind{POPUP_KIND_CLASS_SELECT, &makePopup<ClassSelectPopup>},
    MenuPopupKind{POPUP_KIND_CLASS_INFO, &makePopup<ClassInfoPopup>},
    MenuPopupKind{POPUP_KIND_GIBO, &makePopup<GiboPopup>},
    MenuPopupKind{POPUP_KIND_REVIEW, &makePopup<ReviewPopup>},
    MenuPopupKind{POPUP_KIND_AOS_GAME_CENTER, &makePopup<AosGameCenterPopup>},
    MenuPopupKind{POPUP_KIND_RECORD_INIT, &makePopup<RecordInitPopup>},
    MenuPopupKind{POPUP_KIND_MULTI_WAITING, &makePopup<MultiWaitingPopup>},
    MenuPopupKind{POPUP_KIND_GDPR_AGREE, &makePopup<GdprAgreePopup>},
    MenuPopupKind{POPUP_KIND_GDPR_NOTICE, &makePopup<GdprNoticePopup>},
};

}  // namespace

std::unique_ptr<BasePopup> makeMenuPopup(std::int8_t kind)
{
    // The first matching row wins, so a kind listed twice would use its upper row.
    for (const MenuPopupKind& entry : MENU_POPUPS) {
        if (entry.kind == kind)
            return entry.maker();
    }
    return nullptr;
}

void refreshSignInButtons(BasePopup& popup)
{
    if (auto* pGameCenter = dynamic_cast<AosGameCenterPopup*>(&popup))
        pGameCenter->refreshSignBtn();
}

int selectedGiboSlot(const BasePopup& popup)
{
    const auto* pList = dynamic_cast<const GiboPopup*>(&popup);
    return pList ? pList->getSelectIdx() : NO_GIBO_SLOT;
}

void giboSlotDeleted(BasePopup& popup, int slot)
{
    if (auto* pList = dynamic_cast<GiboPopup*>(&popup))
        pList->deleteSelectIdx(slot);
}
