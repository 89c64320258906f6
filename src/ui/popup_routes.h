#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

// What an owner screen does with a popup button: a table of (tag, kind of the
// top popup, member to call) rows, searched in order. The first row that
// matches both wins, so specific kinds go above the ANY_POPUP_KIND rows.

constexpr std::int8_t ANY_POPUP_KIND = -1;

template <class Owner>
struct PopupRoute {
    int tag;
    std::int8_t topKind;
    void (Owner::*action)();
};

// The first row for `tag` under a top popup of `topKind`, or nullptr.
template <class Owner, std::size_t N>
const PopupRoute<Owner>* findPopupRoute(const PopupRoute<Owner> (&routes)[N], int tag, std::int8_t topKind)
{
    const auto matches = [tag, topKind](const PopupRoute<Owner>& route) {
        return route.tag == tag && (route.topKind == ANY_POPUP_KIND || route.topKind == topKind);
    };
    const auto* found = std::find_if(std::begin(routes), std::end(routes), matches);
    return found == std::end(routes) ? nullptr : found;
}

// Calls the action of the first matching row; false when no row matches.
template <class Owner, std::size_t N>
bool routePopupButton(Owner& owner, const PopupRoute<Owner> (&routes)[N], int tag, std::int8_t topKind)
{
    const PopupRoute<Owner>* route = findPopupRoute(routes, tag, topKind);
    if (!route)
        return false;
    (owner.*route->action)();
    return true;
}
