#pragma once

#include <cstdint>
#include <memory>

#include "ui/base_popup.h"

// The popups the main menu owns, by kind, and the few things it asks of
// particular ones.

// A new popup of `kind`, or null for a kind the menu does not own.
std::unique_ptr<BasePopup> makeMenuPopup(std::int8_t kind);

// The game-services popup shows the sign-in state again; other popups are
// left alone.
void refreshSignInButtons(BasePopup& popup);

// The record list's selected slot, or -1 when `popup` is not the record list
// or nothing is selected.
int selectedGiboSlot(const BasePopup& popup);
// Tells the record list that `slot` was deleted; other popups are left alone.
void giboSlotDeleted(BasePopup& popup, int slot);
