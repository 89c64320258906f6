/*
 * Passes each call straight to a manager singleton, so callers need not include the managers'
 * headers.
 */
#include "screens/manager_hooks.h"

#include "consent/gdpr_manager.h"
#include "more/more_manager.h"

bool isMoreViewOk()
{
    return MoreManager::getInstance()->isMoreViewOk();
}

void gdprSetDisAgree()
{
    GdprManager::getInstance()->setDisAgree();
}

void gdprGoDetailView()
{
    GdprManager::getInstance()->goDetailView();
}
