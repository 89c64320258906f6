#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/scroll_view.h"
#include "ui/base_popup.h"

// Tags of the record list. Load, delete and close reach the owner screen;
// the entries (GIBO_TAG_FIRST_ENTRY + slot) only select.
constexpr int GIBO_TAG_LOAD = 86;
constexpr int GIBO_TAG_DELETE = 87;
constexpr int GIBO_TAG_FIRST_ENTRY = 31;

// The list of the 50 record slots (kind 5), built from the record-name file
// when it opens: one entry per slot with its number and save time, the
// newest record marked "new" and selected at first, a tap on a used entry
// selects it. The owner loads or deletes the selected slot.
class GiboPopup : public BasePopup {
public:
    static std::unique_ptr<GiboPopup> createPopup();

    bool init() override;

    // Shows the number of used slots.
    void view_saved_num();
    // Adds the entry of `slot` (0–49) to the list; nothing for another slot.
    void create_button(int slot);
    // Selects the entry's slot when it is used and not yet selected.
    void cb_button_event(engine::Button& button);
    // After the owner deleted `slot` (0–49): nothing stays selected, the
    // slot's entry shows it empty and the count is shown again.
    void deleteSelectIdx(int slot);

    // The selected slot, -1 when none is.
    std::int8_t getSelectIdx() const { return m_cSelectIdx; }
    engine::ScrollView* getScrollView() const { return m_pScrollView; }

private:
    void addCountLabels(engine::Node& panel);
    void addList();
    void selectFirstSlot();
    void scrollToSelection();
    void rebuild_button(int slot);

    engine::Label* m_pSavedNumLabel = nullptr;
    engine::ScrollView* m_pScrollView = nullptr;
    std::int8_t m_cSelectIdx = -1;
};
