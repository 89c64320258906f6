#include "screens/manager_hooks.h"

bool isMoreViewOk()
{
    return false;
}

void gdprSetDisAgree() {}

void gdprGoDetailView() {}
