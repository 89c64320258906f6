#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "game/popups/confirm_popups.h"
#include "menu_popup_fixture.h"
#include "online/popups/notice_popups.h"
#include "screens/popups/question_popups.h"
#include "state/shared_state.h"
#include "state/tables.h"

namespace {

// The message size every popup asks for; smaller only where that is too wide.
constexpr float MESSAGE_FONT_SIZE = 34;
// The nine-slice panel's frame, which no text may cover.
constexpr float PANEL_FRAME = 40;

struct MessagePopup {
    const char* szPopup;
    int message;
    std::function<std::unique_ptr<BasePopup>()> fnCreate;
};

// Every message of the table that a popup shows. The others: 5 is a toast,
// which wraps itself; 6 is the game screen's waiting line, measured with the
// game screen; 9 is shown by no screen.
std::vector<MessagePopup> messagePopups()
{
    return {
        {"review", 0, [] { return ReviewPopup::createPopup(); }},
        {"forfeit", 1, [] { return GameExitPopup::createPopup(); }},
        {"forfeit and restart", 2, [] { return GameRetryPopup::createPopup(); }},
        {"exit", 3, [] { return ExitPopup::createPopup(); }},
        {"reset record", 4, [] { return RecordInitPopup::createPopup(); }},
        {"opponent left", 7, [] { return MultiOppLeavePopup::createPopup(); }},
        {"online error", 8, [] { return MultiErrorPopup::createPopup(); }},
    };
}

// The width `text` takes in the message font at the popup's own size.
int widthAtFullSize(const std::string& text)
{
    engine::TextStyle style;
    style.font = "Arial";
    style.size = MESSAGE_FONT_SIZE;
    auto rendered = engine::FontLibrary::shared().render(style, text);
    return rendered ? rendered->image.width() : 0;
}

using MessageFitTest = MenuPopupTest;

TEST_F(MessageFitTest, EveryMessageStaysInsideItsPanelInEveryLanguage)
{
    int shrunk = 0;
    for (const MessagePopup& c : messagePopups()) {
        for (std::int8_t language = 0; language < LANGUAGE_COUNT; ++language) {
            SCOPED_TRACE(std::string(c.szPopup) + ", language " + std::to_string(language));
            ex_cLanguage = language;
            const std::unique_ptr<BasePopup> pPopup = c.fnCreate();
            ASSERT_NE(pPopup, nullptr);
            const engine::Label* pLabel = pPopup->getMsgLabel();
            ASSERT_NE(pLabel, nullptr);
            const std::string text = ex_cLangDesc[language * MESSAGE_COUNT + c.message];
            ASSERT_EQ(pLabel->string(), text);
            ASSERT_NE(pLabel->parent(), nullptr);
            const engine::Size panel = pLabel->parent()->content_size();

            // The label is as large as its rendered text.
            const engine::Rect box = pLabel->bounding_box();
            EXPECT_GE(box.origin.x, PANEL_FRAME) << text;
            EXPECT_LE(box.origin.x + box.size.width, panel.width - PANEL_FRAME) << text;
            EXPECT_GE(box.origin.y, 0) << text;
            EXPECT_LE(box.origin.y + box.size.height, panel.height) << text;

            // Only a text too wide for the room is set smaller, and then no
            // smaller than it needs to be.
            const float room = BasePopup::messageRoom(*pLabel->parent(), pLabel->position().x);
            if (widthAtFullSize(text) <= room) {
                EXPECT_EQ(pLabel->drawn_font_size(), MESSAGE_FONT_SIZE) << text;
            } else {
                ++shrunk;
                EXPECT_LT(pLabel->drawn_font_size(), MESSAGE_FONT_SIZE) << text;
                EXPECT_GT(box.size.width, room * 0.9f) << text;
            }
        }
    }
    // The texts are the game's own; some of them are known to be too wide.
    EXPECT_GT(shrunk, 0);
}

}  // namespace
