/*
 * Checks what the class panel on the menu screen draws for a given ladder state. A test writes the
 * shared globals first, the class and result bytes, the language or the game counts, and then
 * calls readPanel(), which starts a menu and copies the panel's sprites and labels into two plain
 * lists. Lookups by image path or by position then work on that snapshot, so a change to the
 * globals shows only after another readPanel(). The last test keeps the scene itself instead,
 * because it compares the number of children across repeated draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/label.h"
#include "menu_screen_fixture.h"

namespace {

// What the class panel shows, read from its children.
struct PanelImage {
    std::string path;
    engine::Vec2 position;
    float scale;
    // True when at least one action runs on the sprite; which action it is goes unchecked.
    bool bBlinks;
};
struct PanelText {
    std::string text;
    engine::Vec2 position;
    engine::Vec2 anchor;
};

// The middle and top are measured from the panel's own size on each read and stay 0 until then, so
// mid() and belowTop() give useful positions only after readPanel().
class MenuClassPanelTest : public menu_test::MenuScreenTest {
protected:
    // Builds the menu for the ladder state set so far and reads its panel.
    void readPanel()
    {
        const engine::Sprite& panel = *startMenu().class_panel();
        const engine::Size size = panel.content_size();
        m_fMiddleX = size.width / 2;
        m_fMiddleY = size.height / 2;
        m_fTop = size.height;
        // Tests read several states in one loop; without clearing, a later case would also find
        // the pictures and texts of the earlier ones.
        m_vImages.clear();
        m_vTexts.clear();
        for (const auto& child : panel.children()) {
            // A child that is neither a label nor a sprite is skipped, so these tests say nothing
            // about it.
            if (const auto* pLabel = dynamic_cast<const engine::Label*>(child.get()))
                m_vTexts.push_back({pLabel->string(), pLabel->position(), pLabel->anchor_point()});
            else if (const auto* pSprite = dynamic_cast<const engine::Sprite*>(child.get()))
                m_vImages.push_back(
                    {pSprite->image_path(), pSprite->position(), pSprite->scale_x(), pSprite->running_action_count() > 0});
        }
    }

    // Keeps the order of the panel's children, so comparing a whole list of positions also checks
    // that order.
    std::vector<PanelImage> imagesOf(const std::string& path) const
    {
        std::vector<PanelImage> found;
        std::copy_if(m_vImages.begin(), m_vImages.end(), std::back_inserter(found),
                     [&path](const PanelImage& image) { return image.path == path; });
        return found;
    }
    std::vector<engine::Vec2> positionsOf(const std::string& path) const
    {
        std::vector<engine::Vec2> positions;
        for (const PanelImage& image : imagesOf(path))
            positions.push_back(image.position);
        return positions;
    }
    // Gives null when no text stands there, which is why callers assert before reading it. The
    // pointer leads into m_vTexts and is invalid after the next readPanel().
    const PanelText* textAt(engine::Vec2 position) const
    {
        const auto found = std::find_if(m_vTexts.begin(), m_vTexts.end(),
                                        [position](const PanelText& text) { return text.position == position; });
        return found == m_vTexts.end() ? nullptr : &*found;
    }
    // The texts of the record line, left to right.
    std::vector<std::string> recordLine() const
    {
        std::vector<PanelText> line;
        // Height alone decides what belongs to the line: any label 40 above the middle is taken,
        // so an extra text at that height would fail the comparison.
        std::copy_if(m_vTexts.begin(), m_vTexts.end(), std::back_inserter(line),
                     [this](const PanelText& text) { return text.position.y == m_fMiddleY + 40; });
        std::sort(line.begin(), line.end(),
                  [](const PanelText& a, const PanelText& b) { return a.position.x < b.position.x; });
        std::vector<std::string> texts;
        for (const PanelText& text : line)
            texts.push_back(text.text);
        return texts;
    }
    engine::Vec2 mid(float dx, float dy) const { return {m_fMiddleX + dx, m_fMiddleY + dy}; }
    // Depth counts downwards while y grows upwards: belowTop(0, 49) on a panel 300 high would be y
    // 251.
    engine::Vec2 belowTop(float dx, float depth) const { return {m_fMiddleX + dx, m_fTop - depth}; }

    float m_fMiddleX = 0;
    float m_fMiddleY = 0;
    float m_fTop = 0;
    std::vector<PanelImage> m_vImages;
    std::vector<PanelText> m_vTexts;
};

TEST_F(MenuClassPanelTest, ClassOneShowsItsWinPointsOnTheGauge)
{
    struct Case {
        std::int8_t points;
        int dots;
    };
    // A damaged file may hold any byte: at most the 30 points there can be.
    const Case cases[] = {{3, 3}, {0, 0}, {30, 30}, {-5, 0}, {100, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.points));
        resetSharedState();
        ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 1;
        // In Class 1 this byte holds the win points. In the middle classes the same byte is the
        // first of the result slots, as the next test fills them.
        ex_cGameInfo[GAME_INFO_RESULT_BYTE] = c.points;
        readPanel();

        EXPECT_EQ(positionsOf("main/main_class_now.webp"), std::vector<engine::Vec2>{belowTop(0, 49)});
        EXPECT_EQ(positionsOf("main/main_class1.webp"), std::vector<engine::Vec2>{mid(0, 204)});
        ASSERT_NE(textAt(mid(0, 138)), nullptr);
        EXPECT_EQ(textAt(mid(0, 138))->text, "Class 1");
        EXPECT_EQ(positionsOf("main/main_winningpoint_gage.webp"), std::vector<engine::Vec2>{mid(0, 110)});
        std::vector<engine::Vec2> dots;
        // Dots start at x 131 and stand 16 apart, measured from the panel's left edge and not from
        // its middle. Three points give 131, 147 and 163; the thirtieth dot is at 131 + 16 * 29 =
        // 595.
        for (int i = 0; i < c.dots; ++i)
            dots.push_back({131.0f + 16 * i, m_fMiddleY + 115});
        EXPECT_EQ(positionsOf("main/main_winningpoint.webp"), dots);
        // Class 1 has the gauge in place of the demotion side and its arrows.
        EXPECT_TRUE(imagesOf("main/main_class_down.webp").empty());
        EXPECT_TRUE(imagesOf("main/main_myclass_arrow_l.webp").empty());
    }
}

TEST_F(MenuClassPanelTest, AMiddleClassShowsBothNeighboursAndTheResultsSoFar)
{
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 9;
    // Newest first: a loss, two wins (one on time), a loss on time, a draw.
    const std::int8_t slots[] = {2, 1, 121, 122, 3};
    std::copy(std::begin(slots), std::end(slots), ex_cGameInfo + GAME_INFO_RESULT_BYTE);
    readPanel();

    EXPECT_EQ(positionsOf("main/main_class_now.webp"), std::vector<engine::Vec2>{belowTop(0, 64)});
    EXPECT_EQ(positionsOf("main/main_class9.webp"), std::vector<engine::Vec2>{mid(0, 184)});
    // A higher number is a lower class, so Class 10 stands on the left under the demotion plate
    // and Class 8 on the right under the promotion plate.
    EXPECT_EQ(positionsOf("main/main_class_down.webp"), std::vector<engine::Vec2>{belowTop(-209, 77)});
    EXPECT_EQ(positionsOf("main/main_class_up.webp"), std::vector<engine::Vec2>{belowTop(211, 77)});
    ASSERT_EQ(imagesOf("main/main_class10.webp").size(), 1u);
    EXPECT_EQ(imagesOf("main/main_class10.webp").front().position, mid(-209, 184));
    EXPECT_EQ(imagesOf("main/main_class10.webp").front().scale, 0.8f);
    ASSERT_EQ(imagesOf("main/main_class8.webp").size(), 1u);
    EXPECT_EQ(imagesOf("main/main_class8.webp").front().position, mid(211, 184));

    struct Name {
        engine::Vec2 position;
        const char* text;
    };
    for (const Name& name : {Name{mid(0, 115), "Class 9"}, Name{mid(-209, 126), "Class 10"},
                             Name{mid(211, 126), "Class 8"}}) {
        SCOPED_TRACE(name.text);
        ASSERT_NE(textAt(name.position), nullptr);
        EXPECT_EQ(textAt(name.position)->text, name.text);
    }

    EXPECT_EQ(positionsOf("main/main_myclass_arrow_l.webp"),
              (std::vector<engine::Vec2>{mid(-82, 184), mid(-112, 184), mid(-142, 184)}));
    EXPECT_EQ(positionsOf("main/main_myclass_arrow_r.webp"),
              (std::vector<engine::Vec2>{mid(82, 184), mid(112, 184), mid(142, 184)}));
    // Filled arrows cover the empty ones from the middle outwards. The losses 2 and 122 fill two
    // on the left, the wins 1 and 121 two on the right, and the draw 3 fills none, so the third
    // arrow of each side stays empty.
    EXPECT_EQ(positionsOf("main/main_myclass_down.webp"), (std::vector<engine::Vec2>{mid(-82, 184), mid(-112, 184)}));
    EXPECT_EQ(positionsOf("main/main_myclass_up.webp"), (std::vector<engine::Vec2>{mid(82, 184), mid(112, 184)}));
    for (const char* filled : {"main/main_myclass_down.webp", "main/main_myclass_up.webp"}) {
        for (const PanelImage& arrow : imagesOf(filled))
            EXPECT_TRUE(arrow.bBlinks) << filled;
    }
    EXPECT_FALSE(imagesOf("main/main_myclass_arrow_l.webp").front().bBlinks);
}

TEST_F(MenuClassPanelTest, ClassEighteenShowsItselfOnTheDemotionSide)
{
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 18;
    readPanel();
    // There is no Class 19 to fall to, so the picture of Class 18 comes twice: in the middle and
    // again in the demotion place.
    EXPECT_EQ(positionsOf("main/main_class18.webp"), (std::vector<engine::Vec2>{mid(0, 184), mid(-209, 184)}));
    EXPECT_EQ(positionsOf("main/main_class17.webp"), std::vector<engine::Vec2>{mid(211, 184)});
    ASSERT_NE(textAt(mid(-209, 126)), nullptr);
    EXPECT_EQ(textAt(mid(-209, 126))->text, "Class 18");
    EXPECT_TRUE(imagesOf("main/main_myclass_down.webp").empty());
    EXPECT_TRUE(imagesOf("main/main_myclass_up.webp").empty());
}

TEST_F(MenuClassPanelTest, TheRecordLineCountsOnlineGamesInThePlayersWords)
{
    struct Case {
        int language;
        int wins;
        int losses;
        int draws;
        std::vector<std::string> line;
    };
    // Draws count as games: 7 wins, 2 losses and 1 draw are 10 games and 70 percent, and 1 win in
    // 3 games shows 33. No games at all must give 0 percent, not a division by zero. Language 14
    // has no words of its own here and gets the English letters.
    const Case cases[] = {
        {1, 0, 0, 0, {"0", "G", "0", "W", "0", "L", "0", "D", "0", "%"}},
        {1, 7, 2, 1, {"10", "G", "7", "W", "2", "L", "1", "D", "70", "%"}},
        {0, 1, 2, 0, {"3", "전", "1", "승", "2", "패", "0", "무", "33", "%"}},
        {2, 2, 0, 0, {"2", "戦", "2", "勝", "0", "敗", "0", "無", "100", "%"}},
        {14, 1, 0, 0, {"1", "G", "1", "W", "0", "L", "0", "D", "100", "%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << ": " << c.wins << "/" << c.losses << "/" << c.draws);
        resetSharedState();
        ex_cLanguage = static_cast<std::int8_t>(c.language);
        ex_nPlayer1Win = c.wins;
        ex_nPlayer1Lose = c.losses;
        ex_nPlayer1Draw = c.draws;
        readPanel();
        EXPECT_EQ(recordLine(), c.line);
        // Each number ends where its unit word starts, 5 units apart.
        const PanelText* pGames = textAt(mid(-213, 40));
        const PanelText* pGamesUnit = textAt(mid(-208, 40));
        ASSERT_TRUE(pGames && pGamesUnit);
        // Anchor x 1 puts the label's right edge on its position, so a longer number grows to the
        // left and never runs into its unit word.
        EXPECT_EQ(pGames->anchor, (engine::Vec2{1, 0.5f}));
        EXPECT_EQ(pGamesUnit->anchor, (engine::Vec2{0, 0.5f}));
    }
}

TEST_F(MenuClassPanelTest, ChoosingTheStartingClassDrawsThePanelOnce)
{
    ex_cGameInfo[GAME_INFO_CLASS_BYTE] = 0;
    MenuScene& scene = startMenu();
    scene.set_myclassinfo();
    // Class 0 means that no class is chosen yet, so drawing leaves the panel empty.
    EXPECT_TRUE(scene.class_panel()->children().empty());
    tapPopupButton(15);
    const std::size_t drawn = scene.class_panel()->children().size();
    EXPECT_GT(drawn, 0u);
    scene.set_myclassinfo();
    EXPECT_EQ(scene.class_panel()->children().size(), drawn) << "drawn afresh, not on top of the old one";
}

}  // namespace
