/*
 * Opens both online notice popups from one table and checks each for kind, panel, message, close
 * button and translations. A row is opened on the owner screen, tapped, rebuilt in other languages
 * and then closed before the next row opens.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "online/popups/notice_popups.h"
#include "popup_assertions.h"
#include "state/tables.h"

namespace {

using popup_test::ButtonPlace;

class NoticePopupTest : public popup_test::PopupAssertions {};

// Both notices: a 640 x 400 panel in the middle of the screen, corner
// (40, 440), a close button and one message.
TEST_F(NoticePopupTest, ShowsItsMessageAndHandsCloseToTheGame)
{
    // Holds a factory, not a ready popup, because the translation check builds a new one after
    // each language change.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<BasePopup>()> create;
        std::int8_t kind;
        int message;
        const char* english;
    };
    const Case cases[] = {
        {"opponent left", [] { return MultiOppLeavePopup::createPopup(); }, POPUP_KIND_MULTI_OPP_LEAVE, 7,
         "The other player left the room."},
        {"error", [] { return MultiErrorPopup::createPopup(); }, POPUP_KIND_MULTI_ERROR, 8,
         "Error. Return to the Menu."},
    };
    // Screen places below are this corner plus an offset: the message centre is (360, 640), the
    // close button (655, 835).
    const engine::Vec2 corner{40, 440};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BasePopup* pPopup = openOnOwner(c.create());
        ASSERT_TRUE(pPopup);
        EXPECT_EQ(pPopup->getPopupType(), c.kind);
        expectPanel(*pPopup, "popup/popup_9patch.webp", {640, 400}, corner);
        expectMessage(*pPopup, c.english, {corner.x + 320, corner.y + 200});
        const ButtonPlace close[] = {{POPUP_TAG_CLOSE, "popup/close.webp", {corner.x + 615, corner.y + 395}}};
        expectButtonsReachTheOwner(*pPopup, close, c.kind);

        // Sets the language back to English at its end, which the next row's message check needs.
        expectTranslatedMessage(c.create, c.message, {LANGUAGE_KOREAN, LANGUAGE_JAPANESE, 11, 14});
        closeTopPopup(m_Owner);
        m_Director.step_frame();
    }
}

}  // namespace
