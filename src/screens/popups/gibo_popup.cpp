/*
 * Shows the record slots as a scrolling list with at most one selected. Opening reads the names,
 * settles the selection and only then builds the entries, because an entry's picture and texts are
 * fixed when it is made. Later changes therefore replace whole entries instead of editing them.
 * Taps on entries are handled here, while loading and deleting are left to the owner, which reads
 * the selected slot and reports a deletion back.
 */
#include "screens/popups/gibo_popup.h"

#include <string>

#include "state/gibo_files.h"
#include "state/tables.h"
#include "ui/layout.h"
#include "ui/panel_parts.h"

namespace {

constexpr engine::Size PANEL_SIZE{660, 1100};
constexpr float PANEL_DROP = 10;
constexpr const char* TITLE_IMAGE = "popup/save/save_title.webp";
constexpr engine::Vec2 TITLE_POSITION{330, 1060};
constexpr int TITLE_Z_ORDER = 0;

constexpr const char* TEXT_FONT = "fonts/arial.ttf";
constexpr float COUNT_FONT_SIZE = 28;
constexpr float COUNT_Y = 960;
constexpr float COUNT_RIGHT_X = 320;
constexpr float COUNT_SLASH_X = 330;
constexpr float COUNT_TOTAL_LEFT_X = 340;
constexpr int COUNT_Z_ORDER = 1;

// The list: a window of 620 x 750 onto 50 entries of 120 units, slot 0 at
// the top.
constexpr engine::Size LIST_SIZE{620, 750};
constexpr engine::Size LIST_INNER_SIZE{620, 6000};
constexpr engine::Vec2 LIST_POSITION{20, 190};
constexpr float ENTRY_X = 310;
// Y grows upwards, so slot 0 sits half an entry below the top: 6000 - 60 = 5940. Slot 49 ends up
// at 5940 - 120 * 49 = 60, half an entry above the bottom.
constexpr float FIRST_ENTRY_Y = 5940;
constexpr float ENTRY_HEIGHT = 120;

constexpr const char* ENTRY_IMAGE = "popup/save/save_bt_list.webp";
constexpr const char* SELECTED_ENTRY_IMAGE = "popup/save/save_bt_list_select.webp";
constexpr const char* NEW_BADGE_IMAGE = "popup/save/save_new.webp";
constexpr float ENTRY_FONT_SIZE = 48;
constexpr float ENTRY_TEXT_Y = 48.5f;
constexpr float ENTRY_NUMBER_X = 44;
constexpr float ENTRY_NAME_X = 295;
constexpr float NEW_BADGE_X = 490;
constexpr const char* EMPTY_SLOT_TEXT = "-";

struct LanguageImages {
    const char* szLoad;
    const char* szDelete;
};
constexpr LanguageImages KOREAN_IMAGES{"popup/save/kr/save_bt_load.webp", "popup/save/kr/save_bt_delete.webp"};
constexpr LanguageImages JAPANESE_IMAGES{"popup/save/jp/save_bt_load.webp", "popup/save/jp/save_bt_delete.webp"};
constexpr LanguageImages ENGLISH_IMAGES{"popup/save/en/save_bt_load.webp", "popup/save/en/save_bt_delete.webp"};
constexpr engine::Vec2 LOAD_POSITION{186, 100};
constexpr engine::Vec2 DELETE_POSITION{474, 100};
constexpr const char* CLOSE_IMAGE = "popup/close.webp";
constexpr engine::Vec2 CLOSE_POSITION{635, 1095};

const LanguageImages& languageImages()
{
    switch (currentImageSet()) {
    case ImageSet::Korean:
        return KOREAN_IMAGES;
    case ImageSet::Japanese:
        return JAPANESE_IMAGES;
    case ImageSet::English:
        break;
    }
    return ENGLISH_IMAGES;
}

// A name from a damaged file may hold any bytes; only printable ones are
// shown.
std::string displayedName(int slot)
{
    std::string name = giboSlotName(slot);
    if (name.empty())
        return EMPTY_SLOT_TEXT;
    for (char& c : name) {
        if (c < ' ' || c > '~')
            c = '?';
    }
    return name;
}

// The newest record, if the mark names a used slot: a mark on an empty slot
// can only come from a damaged file and is not shown.
int newestUsedSlot()
{
    const int slot = newestGiboSlot();
    // -1 matches no slot, so no entry gets the badge and selectFirstSlot() goes on to search.
    return isGiboSlotUsed(slot) ? slot : -1;
}

}  // namespace

std::unique_ptr<GiboPopup> GiboPopup::createPopup()
{
    return build<GiboPopup>();
}

bool GiboPopup::init()
{
    // Must come first: the count, the selection and the entries are all drawn from the slot data.
    giboNameRead();
    if (!initPopup(POPUP_KIND_GIBO))
        return false;
    const engine::Vec2 centre = visibleCentre();
    engine::Node& panel = *addNinePatchPanel(PANEL_SIZE, {centre.x, centre.y - PANEL_DROP});
    addImage(panel, TITLE_IMAGE, TITLE_POSITION, TITLE_Z_ORDER, ANCHOR_TOP_CENTRE);
    addCountLabels(panel);
    view_saved_num();
    // Done before addList(), so the chosen entry is built with its highlighted image straight
    // away.
    selectFirstSlot();
    // The entries belong to the popup's button group, so that a popup above
    // this one disables them with the other buttons.
    addMenu(panel);
    addList();
    scrollToSelection();
    const LanguageImages& images = languageImages();
    addPopupButton(panel, images.szLoad, GIBO_TAG_LOAD, LOAD_POSITION);
    addPopupButton(panel, images.szDelete, GIBO_TAG_DELETE, DELETE_POSITION);
    addPopupButton(panel, CLOSE_IMAGE, POPUP_TAG_CLOSE, CLOSE_POSITION);
    return true;
}

void GiboPopup::view_saved_num()
{
    if (m_pSavedNumLabel)
        m_pSavedNumLabel->set_string(std::to_string(usedGiboSlotCount()));
}

void GiboPopup::create_button(int slot)
{
    // The list must exist before entries can be added, so addList() sets m_pScrollView before its
    // loop.
    if (!isGiboSlot(slot) || !m_pScrollView)
        return;
    auto entry = engine::Button::create(slot == m_cSelectIdx ? SELECTED_ENTRY_IMAGE : ENTRY_IMAGE);
    // Entry tags run from 31 for slot 0 to 80 for slot 49, clear of the load and delete tags at 86
    // and 87.
    entry->set_tag(GIBO_TAG_FIRST_ENTRY + slot);
    entry->set_position(ENTRY_X, FIRST_ENTRY_Y - ENTRY_HEIGHT * slot);
    entry->set_click_handler([this](engine::Button& button) { cb_button_event(button); });
    addPanelText(*entry, std::to_string(slot + 1), TEXT_FONT, ENTRY_FONT_SIZE, {ENTRY_NUMBER_X, ENTRY_TEXT_Y});
    addPanelText(*entry, displayedName(slot), TEXT_FONT, ENTRY_FONT_SIZE, {ENTRY_NAME_X, ENTRY_TEXT_Y});
    if (slot == newestUsedSlot())
        addImage(*entry, NEW_BADGE_IMAGE, {NEW_BADGE_X, ENTRY_TEXT_Y});
    m_pScrollView->container()->add_child(std::move(entry));
}

void GiboPopup::cb_button_event(engine::Button& button)
{
    const int slot = button.tag() - GIBO_TAG_FIRST_ENTRY;
    // Empty slots cannot be selected by a tap, and tapping the selected entry again changes
    // nothing.
    if (!isGiboSlotUsed(slot) || slot == m_cSelectIdx)
        return;
    const int previous = m_cSelectIdx;
    // Changed before the rebuilds, since create_button() compares against it to pick the image.
    // Going from slot 3 to slot 7, entry 3 comes back plain and entry 7 highlighted. With no
    // earlier selection, previous is -1 and rebuild_button() ignores it.
    m_cSelectIdx = static_cast<std::int8_t>(slot);
    rebuild_button(previous);
    rebuild_button(slot);
}

void GiboPopup::deleteSelectIdx(int slot)
{
    if (!isGiboSlot(slot))
        return;
    const int previous = m_cSelectIdx;
    // Cleared whichever slot was deleted, so an entry selected elsewhere is rebuilt without its
    // highlight. When the deleted slot was the selected one, a single rebuild is enough.
    m_cSelectIdx = -1;
    if (previous != slot)
        rebuild_button(previous);
    rebuild_button(slot);
    view_saved_num();
}

void GiboPopup::addCountLabels(engine::Node& panel)
{
    // Starts empty and is filled by view_saved_num(). Anchored on its right edge, the number grows
    // to the left, so going from 9 to 10 does not push into the slash.
    m_pSavedNumLabel = addPanelText(panel, "", TEXT_FONT, COUNT_FONT_SIZE, {COUNT_RIGHT_X, COUNT_Y},
                                    ANCHOR_RIGHT_MIDDLE, COUNT_Z_ORDER);
    addPanelText(panel, "/", TEXT_FONT, COUNT_FONT_SIZE, {COUNT_SLASH_X, COUNT_Y}, ANCHOR_CENTRE, COUNT_Z_ORDER);
    addPanelText(panel, std::to_string(GIBO_SLOT_COUNT), TEXT_FONT, COUNT_FONT_SIZE, {COUNT_TOTAL_LEFT_X, COUNT_Y},
                 ANCHOR_LEFT_MIDDLE, COUNT_Z_ORDER);
}

void GiboPopup::addList()
{
    auto list = engine::ScrollView::create(LIST_SIZE, LIST_INNER_SIZE);
    list->set_anchor_point({0, 0});
    list->set_position(LIST_POSITION);
    list->set_wheel_step(ENTRY_HEIGHT);
    // Needs the menu made by addMenu(). The node tree owns the list; the member is only a pointer
    // to it.
    m_pScrollView = m_pMenu->add_child(std::move(list));
    for (int slot = GIBO_SLOT_COUNT - 1; slot >= 0; --slot)
        create_button(slot);
}

// The newest record if there is one, otherwise the first used slot.
void GiboPopup::selectFirstSlot()
{
    m_cSelectIdx = static_cast<std::int8_t>(newestUsedSlot());
    // Runs only when there is no newest record, and stops at the first used slot. With every slot
    // empty the selection stays -1.
    for (int slot = 0; m_cSelectIdx < 0 && slot < GIBO_SLOT_COUNT; ++slot) {
        if (isGiboSlotUsed(slot))
            m_cSelectIdx = static_cast<std::int8_t>(slot);
    }
}

// The list opens at its top, with slot 1 first; a selection further down is
// scrolled just far enough to show it whole at the bottom of the window.
void GiboPopup::scrollToSelection()
{
    if (m_cSelectIdx < 0)
        return;
    // The bottom edge of the selected entry minus the window height. Slot 9 gives 120 * 10 - 750 =
    // 450, and slot 49 gives 5250, exactly the end of the list (6000 - 750). Slots 0 to 5 fit in
    // the window at the top and give a value below zero, such as -30 for slot 5.
    m_pScrollView->set_offset(ENTRY_HEIGHT * (m_cSelectIdx + 1) - LIST_SIZE.height);
}

void GiboPopup::rebuild_button(int slot)
{
    if (!isGiboSlot(slot))
        return;
    // The old entry is found by its tag and must go before the new one is added, or two would
    // share the tag. The new entry lands in the same place because its position comes from the
    // slot number, not from the order of adding.
    m_pScrollView->container()->remove_child_by_tag(GIBO_TAG_FIRST_ENTRY + slot);
    create_button(slot);
}
