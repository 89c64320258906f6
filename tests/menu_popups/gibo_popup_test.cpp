/*
 * Checks the list of saved records from the name file on disk up to what is drawn and tapped. A
 * test writes a name file, or leaves it out, opens the popup and reads back the selected slot, the
 * scroll offset and the labels, images and badges of the rows. The file has to be in place before
 * the popup opens; a later change on disk needs a new popup or a call to deleteSelectIdx. Touches
 * and wheel turns go through the director at screen positions, so the scroll offset decides which
 * row they meet.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "menu_popup_fixture.h"
#include "screens/popups/gibo_popup.h"
#include "screens/popups/question_popups.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"

namespace {

// The 660 x 1100 panel is centred and lowered by 10, so its origin is (30,
// 80); the list window is 620 x 750 from (50, 270) on the screen.
constexpr engine::Vec2 PANEL_ORIGIN{30, 80};
// With y pointing up, the lower edge of the window has the smaller y; the upper edge is at 270 +
// 750 = 1020.
constexpr float LIST_BOTTOM = 270;
constexpr float LIST_TOP = 1020;
// The furthest the list scrolls: 50 rows of 120 units make 6000, less the 750 the window shows,
// which leaves 5250.
constexpr float LAST_OFFSET = 6000 - 750;

constexpr const char* ENTRY_IMAGE = "popup/save/save_bt_list.webp";
constexpr const char* SELECTED_ENTRY_IMAGE = "popup/save/save_bt_list_select.webp";
constexpr const char* NEW_BADGE_IMAGE = "popup/save/save_new.webp";

constexpr int NO_MARK = 0;

// Lets a test name the used slots and then reach the rows by slot number. Slots count from 0 here
// and in the tags, while the number drawn on a row and the mark in the file are both slot + 1.
class GiboPopupTest : public MenuPopupTest {
protected:
    // Writes the record-name file with `usedSlots` named after a fixed time
    // and the newest mark `mark` (slot + 1, 0 for none).
    void writeNames(const std::vector<int>& usedSlots, int mark) const
    {
        // A record of zeros has no names and no mark, so a slot that is not filled in below counts
        // as empty.
        std::vector<std::uint8_t> bytes(GIBO_NAME_RECORD_SIZE, 0);
        bytes[GIBO_NEWEST_BYTE] = static_cast<std::uint8_t>(mark);
        for (int slot : usedSlots) {
            const std::string name = nameOf(slot);
            std::copy(name.begin(), name.end(), bytes.begin() + GIBO_NAMES_OFFSET + GIBO_NAME_LENGTH * slot);
        }
        write_file(GIBO_NAME_FILE_NAME, bytes);
    }
    // Adding 10 keeps the last part at two digits for slots 0 to 49, so a name is ten characters
    // long: slot 0 gives 2401011210 and slot 49 gives 2401011259.
    static std::string nameOf(int slot) { return "24010112" + std::to_string(10 + slot); }

    GiboPopup* openList() { return open(GiboPopup::createPopup()); }

    static engine::Button* entry(const GiboPopup& popup, int slot)
    {
        // The rows are searched for in the scroll view's container; the result is null when no
        // button there has the tag.
        return buttonWithTag(*popup.getScrollView()->container(), GIBO_TAG_FIRST_ENTRY + slot);
    }
    static bool hasBadge(const engine::Button& entry) { return spriteWithImage(entry, NEW_BADGE_IMAGE) != nullptr; }
    static std::vector<std::string> countTexts(const GiboPopup& popup)
    {
        std::vector<std::string> texts = visibleTexts(popup);
        // The counter's labels come first in tree order (used slots, slash, total); the labels of
        // the rows behind them are cut off.
        texts.resize(3);
        return texts;
    }
    // Brings the entry into the window (as a finger would) and taps it.
    void tapEntry(GiboPopup& popup, int slot)
    {
        // Puts the row's upper edge 10 units below that of the window, so its centre can be
        // tapped. Slot 3 gives offset 350.
        popup.getScrollView()->set_offset(120.0f * slot - 10);
        tapOn(*entry(popup, slot));
    }
};

// The list opens at its top; a selection below the first six rows is
// scrolled just into view, whole, at the bottom of the window.
TEST_F(GiboPopupTest, OpensAtTheTopOnTheNewestOrFirstUsedSlotAndShowsIt)
{
    struct Case {
        const char* szName;
        std::vector<int> used;
        int mark;
        int selected;
        float offset;
    };
    constexpr float ROW = 120;
    constexpr float WINDOW = 750;
    // A row below the window needs an offset of its lower edge less 750. Slot 5 ends at 720 and
    // fits, so the offset stays 0; slot 6 ends at 840 and needs 90; slot 12 ends at 1560 and needs
    // 810. Without a usable mark the lowest used slot is selected, whatever order the slots are
    // listed in.
    const Case cases[] = {
        {"newest 12", {3, 12, 20}, 13, 12, ROW * 13 - WINDOW},
        {"no mark", {9, 5}, NO_MARK, 5, 0},
        {"no record", {}, NO_MARK, -1, 0},
        {"newest 0", {0, 4}, 1, 0, 0},
        {"newest 1", {0, 1}, 2, 1, 0},
        {"newest 5, the last row seen from the top", {5}, 6, 5, 0},
        {"newest 6, the first row below it", {6}, 7, 6, ROW * 7 - WINDOW},
        {"newest 43", {43}, 44, 43, ROW * 44 - WINDOW},
        {"newest 49", {2, 49}, 50, 49, LAST_OFFSET},
        // A mark on an empty slot comes only from a damaged file; it is
        // passed over like no mark.
        {"mark on an empty slot", {30}, 9, 30, ROW * 31 - WINDOW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.szName);
        writeNames(c.used, c.mark);
        GiboPopup* pPopup = openList();
        ASSERT_NE(pPopup, nullptr);
        EXPECT_EQ(pPopup->getPopupType(), POPUP_KIND_GIBO);
        EXPECT_EQ(pPopup->getSelectIdx(), c.selected);
        EXPECT_FLOAT_EQ(pPopup->getScrollView()->offset(), c.offset);
        // An index of -1 means no selection, so there is no row to measure.
        if (c.selected >= 0) {
            const engine::Button& selected = *entry(*pPopup, c.selected);
            const float y = centreOf(selected).y;
            const float half = selected.content_size().height / 2;
            EXPECT_GE(y - half, LIST_BOTTOM);
            EXPECT_LE(y + half, LIST_TOP);
        }
        // The next case writes another file, and only a list opened after that is expected to show
        // it.
        closeTop();
    }
}

TEST_F(GiboPopupTest, MissingNameFileShowsFiftyEmptySlots)
{
    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    EXPECT_EQ(pPopup->getSelectIdx(), -1);
    EXPECT_EQ(countTexts(*pPopup), (std::vector<std::string>{"0", "/", "50"}));
    // An empty slot still has its row, with its number and a dash in place of a name.
    for (int slot = 0; slot < GIBO_SLOT_COUNT; ++slot)
        EXPECT_EQ(visibleTexts(*entry(*pPopup, slot)), (std::vector<std::string>{std::to_string(slot + 1), "-"}));
}

TEST_F(GiboPopupTest, EntriesShowNumberSaveTimeBadgeAndSelection)
{
    writeNames({0, 7}, NO_MARK);
    // The two names are read in before slot 12 is added, because the list must then show all
    // three.
    ASSERT_TRUE(giboNameRead());
    // tm_year counts from 1900 and tm_mon from 0, so this is 5 March 2024, 14:07, which the list
    // shows as 2403051407.
    std::tm savedAt{};
    savedAt.tm_year = 124;
    savedAt.tm_mon = 2;
    savedAt.tm_mday = 5;
    savedAt.tm_hour = 14;
    savedAt.tm_min = 7;
    ASSERT_TRUE(giboNameWrite(12, savedAt));
    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);

    EXPECT_EQ(countTexts(*pPopup), (std::vector<std::string>{"3", "/", "50"}));
    // Rows are placed by their centres in a container 6000 high: slot 0 lies at 6000 - 60 = 5940
    // and slot 49 at 60. The x of 310 is half the window's width of 620.
    for (int slot = 0; slot < GIBO_SLOT_COUNT; ++slot) {
        SCOPED_TRACE(slot);
        const engine::Button* pEntry = entry(*pPopup, slot);
        ASSERT_NE(pEntry, nullptr);
        // Slot 0 heads the list, one entry every 120 units below it.
        EXPECT_EQ(pEntry->position(), (engine::Vec2{310, 5940.0f - 120 * slot}));
        std::string name = "-";
        if (slot == 12)
            name = "2403051407";
        else if (slot == 0 || slot == 7)
            name = nameOf(slot);
        EXPECT_EQ(visibleTexts(*pEntry), (std::vector<std::string>{std::to_string(slot + 1), name}));
        // Slot 12 was written last, so it carries both the badge and the selection, although slot
        // 0 is the first used one.
        EXPECT_EQ(hasBadge(*pEntry), slot == 12);
        EXPECT_EQ(pEntry->image_path(), slot == 12 ? SELECTED_ENTRY_IMAGE : ENTRY_IMAGE);
    }
}

TEST_F(GiboPopupTest, ReplayedNewestLosesItsBadge)
{
    writeNames({12}, 13);
    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    EXPECT_TRUE(hasBadge(*entry(*pPopup, 12)));
    closeTop();

    // Slot 12 is the only used slot, so it is selected with the mark or without it; only the badge
    // shows the difference.
    ASSERT_TRUE(giboNewDelete());
    pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    EXPECT_FALSE(hasBadge(*entry(*pPopup, 12)));
    EXPECT_EQ(pPopup->getSelectIdx(), 12);
}

TEST_F(GiboPopupTest, TapSelectsAUsedEntryOnly)
{
    writeNames({0, 1, 3}, NO_MARK);
    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    ASSERT_EQ(pPopup->getSelectIdx(), 0);

    tapEntry(*pPopup, 3);
    EXPECT_EQ(pPopup->getSelectIdx(), 3);
    EXPECT_EQ(entry(*pPopup, 3)->image_path(), SELECTED_ENTRY_IMAGE);
    EXPECT_EQ(entry(*pPopup, 0)->image_path(), ENTRY_IMAGE);
    EXPECT_EQ(visibleTexts(*entry(*pPopup, 3)), (std::vector<std::string>{"4", nameOf(3)}));

    // Slot 2 has no name, so the tap must leave both the selection and the row's image as they
    // were.
    tapEntry(*pPopup, 2);
    EXPECT_EQ(pPopup->getSelectIdx(), 3);
    EXPECT_EQ(entry(*pPopup, 2)->image_path(), ENTRY_IMAGE);

    tapEntry(*pPopup, 1);
    EXPECT_EQ(pPopup->getSelectIdx(), 1);
    EXPECT_EQ(entry(*pPopup, 3)->image_path(), ENTRY_IMAGE);
    // Selecting is the list's own business.
    EXPECT_TRUE(m_vOwnerTaps.empty());
}

TEST_F(GiboPopupTest, DraggingTheListScrollsWithoutSelecting)
{
    writeNames({0, 2}, NO_MARK);
    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    // The drag starts on a used row that is not selected, so a release wrongly taken for a tap
    // would show as selection 2.
    const engine::Vec2 start = centreOf(*entry(*pPopup, 2));

    m_Director.touch_began(start);
    m_Director.touch_moved(start + engine::Vec2{0, 100});
    m_Director.touch_moved(start + engine::Vec2{0, 300});
    m_Director.touch_ended(start + engine::Vec2{0, 300});
    m_Director.step_frame();

    // The offset follows the finger's whole way, 300 units up from the start, and not the sum of
    // the two moves' distances from it.
    EXPECT_FLOAT_EQ(pPopup->getScrollView()->offset(), 300);
    EXPECT_EQ(pPopup->getSelectIdx(), 0);
}

// The desktop's mouse wheel scrolls the list as dragging does, one row per
// notch, so a row that was at the top of the window is then just above it.
TEST_F(GiboPopupTest, TheMouseWheelScrollsTheListOneRowPerNotchWithoutSelecting)
{
    writeNames({0, 2}, NO_MARK);
    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    const engine::Vec2 over = centreOf(*entry(*pPopup, 2));
    // Taken before any scrolling, as the height at which a later row must arrive once the rows
    // above it have gone by.
    const float firstRowY = centreOf(*entry(*pPopup, 0)).y;

    // Negative notches move down the list: -3 gives 360, then 2 back gives 360 - 240 = 120. Five
    // more back would give -480, which is held at 0.
    EXPECT_TRUE(m_Director.wheel(over, -3));
    EXPECT_FLOAT_EQ(pPopup->getScrollView()->offset(), 3 * 120);
    EXPECT_FLOAT_EQ(centreOf(*entry(*pPopup, 3)).y, firstRowY);
    EXPECT_EQ(pPopup->getSelectIdx(), 0);
    EXPECT_TRUE(m_Director.wheel(over, 2));
    EXPECT_FLOAT_EQ(pPopup->getScrollView()->offset(), 120);
    EXPECT_FLOAT_EQ(centreOf(*entry(*pPopup, 1)).y, firstRowY);
    // Past the top it stops there.
    EXPECT_TRUE(m_Director.wheel(over, 5));
    EXPECT_FLOAT_EQ(pPopup->getScrollView()->offset(), 0);
}

TEST_F(GiboPopupTest, EntriesTakeNoTapsUnderAnotherPopup)
{
    writeNames({0, 3}, NO_MARK);
    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    ASSERT_NE(open(ReviewPopup::createPopup()), nullptr);

    // This is the offset tapEntry uses for slot 3, so the tap below lands where the row lies and
    // only the popup on top can keep it from selecting. The same tap selects once that popup is
    // closed.
    pPopup->getScrollView()->set_offset(350);
    m_Director.tap(centreOf(*entry(*pPopup, 3)));
    EXPECT_EQ(pPopup->getSelectIdx(), 0);

    closeTop();
    tapEntry(*pPopup, 3);
    EXPECT_EQ(pPopup->getSelectIdx(), 3);
}

TEST_F(GiboPopupTest, LoadDeleteAndCloseReachTheOwner)
{
    struct Case {
        std::int8_t language;
        const char* szFolder;
    };
    // Only 0 and 2 have folders of their own here; 1 and values outside the known languages,
    // negative ones included, take the English images.
    const Case cases[] = {{0, "kr"}, {2, "jp"}, {1, "en"}, {9, "en"}, {-4, "en"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        // The language is set before the popup is created, since its buttons are checked as they
        // stand after opening.
        ex_cLanguage = c.language;
        GiboPopup* pPopup = openList();
        ASSERT_NE(pPopup, nullptr);
        m_vOwnerTaps.clear();
        const std::string folder = std::string("popup/save/") + c.szFolder;
        EXPECT_EQ(buttonWithTag(*pPopup, GIBO_TAG_LOAD)->image_path(), folder + "/save_bt_load.webp");
        EXPECT_EQ(buttonWithTag(*pPopup, GIBO_TAG_DELETE)->image_path(), folder + "/save_bt_delete.webp");

        // Positions within the panel become screen positions by adding its origin: the load button
        // is tapped at (216, 180). No name file was written, so the buttons report even with no
        // slot selected.
        tap(PANEL_ORIGIN + engine::Vec2{186, 100});
        tap(PANEL_ORIGIN + engine::Vec2{474, 100});
        tap(PANEL_ORIGIN + engine::Vec2{635, 1095});

        const std::vector<OwnerTap> expected = {
            {GIBO_TAG_LOAD, POPUP_KIND_GIBO}, {GIBO_TAG_DELETE, POPUP_KIND_GIBO}, {POPUP_TAG_CLOSE, POPUP_KIND_GIBO}};
        EXPECT_EQ(m_vOwnerTaps, expected);
        // The fixture's listener only records taps, so the close button leaves the popup open and
        // it has to be closed here.
        closeTop();
    }
}

TEST_F(GiboPopupTest, DeletingTheSelectedSlotPatchesOnlyItsEntry)
{
    writeNames({5, 36, 37, 40}, 38);
    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    ASSERT_EQ(pPopup->getSelectIdx(), 37);
    // The texts of all rows are kept so that, after the deletion, each row but 37 can be compared
    // with its own earlier state.
    std::vector<std::vector<std::string>> before;
    for (int slot = 0; slot < GIBO_SLOT_COUNT; ++slot)
        before.push_back(visibleTexts(*entry(*pPopup, slot)));

    // What the menu does on the delete button.
    ASSERT_TRUE(giboDelete(37));
    ASSERT_TRUE(giboNameDelete(37));
    // The two calls above change the stored data; this one brings the open popup into line with
    // it, with no reopening.
    pPopup->deleteSelectIdx(37);

    EXPECT_EQ(pPopup->getSelectIdx(), -1);
    EXPECT_EQ(countTexts(*pPopup), (std::vector<std::string>{"3", "/", "50"}));
    const engine::Button* pDeleted = entry(*pPopup, 37);
    EXPECT_EQ(visibleTexts(*pDeleted), (std::vector<std::string>{"38", "-"}));
    EXPECT_FALSE(hasBadge(*pDeleted));
    EXPECT_EQ(pDeleted->image_path(), ENTRY_IMAGE);
    for (int slot = 0; slot < GIBO_SLOT_COUNT; ++slot) {
        if (slot != 37) {
            EXPECT_EQ(visibleTexts(*entry(*pPopup, slot)), before[slot]) << "slot " << slot;
        }
    }
    // The deleted entry now takes no selection; the others still do.
    tapEntry(*pPopup, 37);
    EXPECT_EQ(pPopup->getSelectIdx(), -1);
    tapEntry(*pPopup, 40);
    EXPECT_EQ(pPopup->getSelectIdx(), 40);
}

TEST_F(GiboPopupTest, DeleteOfASlotOutsideTheListChangesNothing)
{
    writeNames({4}, 5);
    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    // -1 and 50 lie just outside the valid slots 0 to 49; 127 and -128 are the ends of a signed
    // byte.
    for (int slot : {-1, 50, 127, -128}) {
        SCOPED_TRACE(slot);
        pPopup->deleteSelectIdx(slot);
        EXPECT_EQ(pPopup->getSelectIdx(), 4);
        EXPECT_EQ(entry(*pPopup, 4)->image_path(), SELECTED_ENTRY_IMAGE);
        EXPECT_EQ(countTexts(*pPopup), (std::vector<std::string>{"1", "/", "50"}));
    }
}

TEST_F(GiboPopupTest, DamagedNameFileShowsOnlyPrintableNames)
{
    std::vector<std::uint8_t> bytes(GIBO_NAME_RECORD_SIZE, 0);
    bytes[GIBO_NEWEST_BYTE] = 200;
    // Each byte outside printable ASCII is shown as one question mark. The space and the tilde,
    // the two ends of that range, stay, while 0x7f just past it does not; 0xc3 is not joined with
    // a neighbour into one character.
    const std::uint8_t damagedName[GIBO_NAME_LENGTH] = {'2', 0x01, 0xff, 0xc3, '9', 0x7f, ' ', '~', 0x80, '0'};
    std::copy(std::begin(damagedName), std::end(damagedName), bytes.begin() + GIBO_NAMES_OFFSET + GIBO_NAME_LENGTH * 6);
    write_file(GIBO_NAME_FILE_NAME, bytes);

    GiboPopup* pPopup = openList();
    ASSERT_NE(pPopup, nullptr);
    // The mark (slot 199) is out of the list: the used slot 6 is selected.
    EXPECT_EQ(pPopup->getSelectIdx(), 6);
    EXPECT_EQ(visibleTexts(*entry(*pPopup, 6)), (std::vector<std::string>{"7", "2???9? ~?0"}));
    // A mark outside the list must not put a badge on some other row either.
    for (int slot = 0; slot < GIBO_SLOT_COUNT; ++slot)
        EXPECT_FALSE(hasBadge(*entry(*pPopup, slot))) << "slot " << slot;
}

}  // namespace
