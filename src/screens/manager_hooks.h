#pragma once

// What the menus ask of the cross-promotion and GDPR managers, in one place.

// Whether the cross-promotion screen can be shown now. Asked every time the
// logo ends and every time a "more" button is pressed.
bool isMoreViewOk();
// Withdraws the player's GDPR consent.
void gdprSetDisAgree();
// Shows the GDPR information page.
void gdprGoDetailView();
