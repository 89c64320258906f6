/*
 * Checks what the class block shows: the neighbouring classes, arrows and points read from the
 * shared record, the emblem picture and name of a class, the line of game counts, and the arrow's
 * blinking. Tests set ex_cGameInfo, the counters or ex_cLanguage and compare what the reading
 * functions return; the blink runs on a sprite in a scene that is stepped through time.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/sprite.h"
#include "engine/services/files.h"
#include "ladder/class_progress.h"
#include "menu_popup_fixture.h"
#include "state/shared_state.h"
#include "state_fixture.h"

// Lets a failed comparison print its values. It stands in the global namespace with ClassProgress
// because the test library finds it by argument-dependent lookup, which would miss it in the
// unnamed namespace below.
std::ostream& operator<<(std::ostream& out, const ClassProgress& progress)
{
    return out << "{class " << progress.nClass << ", lower " << progress.nLowerClass << ", upper "
               << progress.nUpperClass << ", points " << progress.nWinPoints << ", loss arrows "
               << progress.nLossArrows << ", win arrows " << progress.nWinArrows << "}";
}

namespace {

using Slots = std::array<std::int8_t, GAME_INFO_RESULT_COUNT>;

using ClassProgressTest = SaveDirTest;

TEST_F(ClassProgressTest, ReadsTheLadderAsTheClassBlockShowsIt)
{
    struct Case {
        const char* szName;
        int classNumber;
        Slots slots;
        ClassProgress expected;
    };
    // The expected values run class, lower class, upper class, points, loss arrows, win arrows.
    // Slots {2, 1, 122, 121, 3} hold two losses and two wins, as 122 and 121 count too and the
    // draw is passed over. A class outside 1 to 18 gives the default value.
    const Case cases[] = {
        {"Class 18 shows 18 on the demotion side", 18, {}, {18, 18, 17, 0, 0, 0}},
        {"Class 2 promotes to Class 1", 2, {}, {2, 3, 1, 0, 0, 0}},
        {"two of each, time-outs included", 10, {2, 1, 122, 121, 3}, {10, 11, 9, 0, 2, 2}},
        {"one loss", 7, {2, 0, 0, 0, 0}, {7, 8, 6, 0, 1, 0}},
        {"draws fill no arrow", 7, {3, 3, 1, 3, 0}, {7, 8, 6, 0, 0, 1}},
        // Only a damaged record holds three of a kind; two arrows still fill a side.
        {"damaged slots", 7, {2, 2, 2, 1, 1}, {7, 8, 6, 0, 2, 2}},
        {"Class 1 shows its points only", 1, {5, 0, 0, 0, 0}, {1, 0, 0, 5, 0, 0}},
        {"Class 1 with one point draws no arrow", 1, {1, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}},
        {"points above 30", 1, {40, 0, 0, 0, 0}, {1, 0, 0, 30, 0, 0}},
        {"negative points", 1, {-3, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}},
        {"no class chosen", 0, {1, 2, 0, 0, 0}, {}},
        {"damaged class", 19, {1, 2, 0, 0, 0}, {}},
        {"negative class", -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        ex_cGameInfo[GAME_INFO_CLASS_BYTE] = static_cast<std::int8_t>(c.classNumber);
        std::ranges::copy(c.slots, ex_cGameInfo + GAME_INFO_RESULT_BYTE);
        EXPECT_EQ(classProgress(), c.expected);
    }
}

TEST(ClassEmblem, EveryClassHasItsImageAndNoOtherHasOne)
{
    // Without the search path the lookups below would not find the pictures.
    engine::set_asset_search_path({TIDEMARK_SOURCE_ASSETS});
    for (int classNumber = CLASS_TOP; classNumber <= CLASS_BOTTOM; ++classNumber) {
        SCOPED_TRACE(classNumber);
        const std::string image = classEmblemImage(classNumber);
        EXPECT_EQ(image, "main/main_class" + std::to_string(classNumber) + ".webp");
        // A picture that is found resolves to a full path, longer than its relative name.
        EXPECT_GT(engine::full_path_for(image).size(), image.size());
        EXPECT_EQ(classNameText(classNumber), "Class " + std::to_string(classNumber));
    }
    for (int classNumber : {0, 19, -1, 127})
        EXPECT_EQ(classEmblemImage(classNumber), "") << classNumber;
}

TEST_F(ClassProgressTest, RecordLineCountsTheOnlineGames)
{
    struct Case {
        const char* szName;
        std::int32_t wins;
        std::int32_t losses;
        std::int32_t draws;
        std::array<const char*, RECORD_LINE_ENTRY_COUNT> numbers;
    };
    constexpr std::int32_t FULL = std::numeric_limits<std::int32_t>::max();
    // The entries are games, wins, losses, draws and win rate in percent: 7, 2 and 1 give 10 games
    // and 7 * 100 / 10 = 70. Three full counters add up to 6442450941, beyond 32 bits, so the sum
    // needs a wider type. Without games the rate is 0, as there is nothing to divide by; a
    // negative total gives 0 too, where -500 / -5 would be 100.
    const Case cases[] = {
        {"no games", 0, 0, 0, {"0", "0", "0", "0", "0"}},
        {"some games", 7, 2, 1, {"10", "7", "2", "1", "70"}},
        {"the rate is rounded down", 1, 2, 0, {"3", "1", "2", "0", "33"}},
        {"draws only", 0, 0, 4, {"4", "0", "0", "4", "0"}},
        {"full counters", FULL, FULL, FULL, {"6442450941", "2147483647", "2147483647", "2147483647", "33"}},
        {"damaged negative counters", -5, 0, 0, {"-5", "-5", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        ex_nPlayer1Win = c.wins;
        ex_nPlayer1Lose = c.losses;
        ex_nPlayer1Draw = c.draws;
        const auto line = classRecordLine();
        for (int i = 0; i < RECORD_LINE_ENTRY_COUNT; ++i)
            EXPECT_EQ(line[i].strNumber, c.numbers[i]) << "entry " << i;
    }
}

TEST_F(ClassProgressTest, RecordLineUnitsFollowTheLanguage)
{
    struct Case {
        std::int8_t language;
        std::array<std::string, RECORD_LINE_ENTRY_COUNT> units;
    };
    const Case cases[] = {
        {0, {"전", "승", "패", "무", "%"}}, {2, {"戦", "勝", "敗", "無", "%"}},
        {1, {"G", "W", "L", "D", "%"}},     {11, {"G", "W", "L", "D", "%"}},
        {-7, {"G", "W", "L", "D", "%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        ex_cLanguage = c.language;
        const auto line = classRecordLine();
        for (int i = 0; i < RECORD_LINE_ENTRY_COUNT; ++i)
            EXPECT_EQ(line[i].szUnit, c.units[i]) << "entry " << i;
    }
}

using ArrowBlinkTest = MenuPopupTest;

TEST_F(ArrowBlinkTest, FadesOutAndInForEver)
{
    engine::Sprite* pArrow = m_pScene->add_child(engine::Sprite::create(CLASS_ARROW_WIN_IMAGE));
    pArrow->run_action(makeArrowBlink());
    // Each fade takes half a second, so a cycle lasts one. A quarter second into a fade the
    // opacity is about 255 / 2; the last step ends at 62 s, a whole number of cycles, hence 255
    // again.
    const struct {
        float seconds;
        int opacity;
    } steps[] = {{0.5f, 0}, {0.5f, 255}, {0.25f, 128}, {0.25f, 0}, {60.5f, 255}};
    float elapsed = 0;
    for (const auto& step : steps) {
        elapsed += step.seconds;
        SCOPED_TRACE(testing::Message() << elapsed << " s");
        m_Director.step_seconds(step.seconds);
        EXPECT_NEAR(pArrow->opacity(), step.opacity, 3);
    }
    // An action that had ended would no longer be counted.
    EXPECT_EQ(pArrow->running_action_count(), 1u);
}

}  // namespace
