/*
 * Opens the two class popups in a test scene and checks their pictures, buttons, texts and the
 * taps they pass to their owner. Positions are given within the panel and moved to the screen by
 * adding the panel's origin; a tap there should add its tag and the popup's kind to m_vOwnerTaps.
 * startingClassForTag then turns the tag of a class select answer into the class to start in.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "ladder/class_popups.h"
#include "menu_popup_fixture.h"
#include "state/shared_state.h"

namespace {

using ClassPopupTest = MenuPopupTest;

// The origin follows from a 720 x 1280 screen: (720 - 660) / 2 = 30 and (1280 - 700) / 2 = 290.
// The first answer at (330, 410) is thus tapped at (360, 700).
TEST_F(ClassPopupTest, ClassSelectOffersClassEighteenAndClassTen)
{
    // The 660 x 700 panel is centred: its origin is (30, 290).
    const engine::Vec2 panelOrigin{30, 290};
    ClassSelectPopup* pPopup = open(ClassSelectPopup::createPopup());
    ASSERT_NE(pPopup, nullptr);
    EXPECT_EQ(pPopup->getPopupType(), POPUP_KIND_CLASS_SELECT);
    const engine::Sprite* pTitle = spriteWithImage(*pPopup, "popup/start/start_title_class.webp");
    ASSERT_NE(pTitle, nullptr);
    EXPECT_TRUE(pTitle->has_image());
    const engine::Size titleSize = pTitle->content_size();
    // This is the middle of the title's top edge, so the check fixes where the title hangs
    // whatever the height of its picture.
    EXPECT_EQ(pTitle->convert_to_world_space({titleSize.width / 2, titleSize.height}),
              (panelOrigin + engine::Vec2{330, 660}));

    const struct {
        int tag;
        const char* szImage;
        engine::Vec2 position;
    } answers[] = {
        {POPUP_TAG_START_CLASS_18, "popup/start/start_bt_class18.webp", {330, 410}},
        {POPUP_TAG_START_CLASS_10, "popup/start/start_bt_class10.webp", {330, 160}},
    };
    std::vector<OwnerTap> expected;
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.tag);
        const engine::Button* pButton = buttonWithTag(*pPopup, answer.tag);
        ASSERT_NE(pButton, nullptr);
        EXPECT_EQ(pButton->image_path(), answer.szImage);
        tap(panelOrigin + answer.position);
        expected.push_back({answer.tag, POPUP_KIND_CLASS_SELECT});
    }
    // Comparing the whole list at the end shows that each tap came through once and in order.
    EXPECT_EQ(m_vOwnerTaps, expected);
    // The menu sets the class; the popup leaves the ladder alone.
    EXPECT_EQ(ex_cGameInfo[GAME_INFO_CLASS_BYTE], 0);
}

// Tags other than the two answers give 0, which is no class; 17 shows that a tag is not itself
// taken for a class number.
TEST(ClassSelectAnswer, StartingClassOfEachTag)
{
    const struct {
        int tag;
        int classNumber;
    } cases[] = {{POPUP_TAG_START_CLASS_18, 18}, {POPUP_TAG_START_CLASS_10, 10}, {POPUP_TAG_CLOSE, 0},
                 {POPUP_TAG_YES, 0},             {17, 0},                      {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ClassSelectPopup::startingClassForTag(c.tag), c.classNumber) << "tag " << c.tag;
}

TEST_F(ClassPopupTest, ClassInfoShowsThePictureAndCloses)
{
    // The 640 x 1180 panel is centred 10 below the middle: origin (40, 40).
    const engine::Vec2 panelOrigin{40, 40};
    ClassInfoPopup* pPopup = open(ClassInfoPopup::createPopup());
    ASSERT_NE(pPopup, nullptr);
    EXPECT_EQ(pPopup->getPopupType(), POPUP_KIND_CLASS_INFO);
    const engine::Sprite* pPicture = spriteWithImage(*pPopup, "popup/etc/main_class.webp");
    ASSERT_NE(pPicture, nullptr);
    EXPECT_TRUE(pPicture->has_image());
    EXPECT_EQ(centreOf(*pPicture), (panelOrigin + engine::Vec2{320, 600}));

    // The close button sits in the top right corner of the panel, at (655, 1215) on the screen.
    tap(panelOrigin + engine::Vec2{615, 1175});
    EXPECT_EQ(m_vOwnerTaps, (std::vector<OwnerTap>{{POPUP_TAG_CLOSE, POPUP_KIND_CLASS_INFO}}));
}

TEST_F(ClassPopupTest, ClassInfoHelpLinesFollowTheLanguage)
{
    using Lines = std::array<std::string, 3>;
    const Lines korean = {
        "승리 또는 패배 시, 해당 방향으로 화살표가 채워집니다.",
        "화살표 3개가 채워지면 승급 또는 강등합니다.",
        "Class 1으로 승급하면 승점 3점이 지급됩니다.\n승리 시 +1점, 패배 시 -1점이 되며, 30점까지 누적됩니다.\n"
        "승점이 0점이 되면 Class 2로 강등합니다.",
    };
    const Lines japanese = {
        "勝利又は敗北の際、該当方向の矢印に明かりがつけます。",
        "先に矢印三つの明かりがつけられた方向に昇級又は降等されます。",
        "Class 1に昇級すると勝点3点が支給されます。\n勝利の際に＋1点、敗北の際にー1になり、\n30点までに累積されます。\n"
        "勝点が0になった場合Class 2に降等されます。",
    };
    const Lines english = {
        "The arrow fills in that direction when winning or defeating.",
        "Promoted or demoted when 3 arrows are filled.",
        "Provided 3 points when you reached Class 1.\nAvailable to gather upto 30 points:\n"
        "plus one point for victory or subtract one point for defeated.\n"
        "Demoted to Class 2 when the number of victory point is 0.",
    };
    // Languages 0 and 2 have their own texts, and the other values tried, a negative one included,
    // fall back to English. The cases refer to the arrays above, which have to outlive them.
    const struct {
        std::int8_t language;
        const Lines& lines;
    } cases[] = {{0, korean}, {2, japanese}, {1, english}, {7, english}, {-2, english}};
    const engine::Vec2 panelOrigin{40, 40};
    const float lineY[] = {1012, 840, 585};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.language));
        ex_cLanguage = c.language;
        auto pPopup = ClassInfoPopup::createPopup();
        ASSERT_NE(pPopup, nullptr);
        m_pScene->add_child(std::move(pPopup));
        // The newest popup is the scene's last child. Its labels are matched with the lines by
        // index, so their order in the popup counts.
        const auto labels = visibleNodes<engine::Label>(*m_pScene->children().back());
        ASSERT_EQ(labels.size(), c.lines.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            EXPECT_EQ(labels[i]->string(), c.lines[i]);
            EXPECT_EQ(labels[i]->color(), engine::colors::kBlack);
            EXPECT_EQ(centreOf(*labels[i]), (panelOrigin + engine::Vec2{320, lineY[i]}));
        }
        m_pScene->remove_all_children();
    }
}

}  // namespace
