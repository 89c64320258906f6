/*
 * Passes the host's promotion reports to two replaceable callbacks, and drops a report whose
 * callback is empty.
 */
#include "bridge/promotion_entry_points.h"

#include <utility>

namespace {

MoreSetHandler& moreSetHandler()
{
    // A function-local static is built on first use, so handlers can be registered even during the
    // start-up of other globals.
    static MoreSetHandler handler;
    return handler;
}

InstallPackageHandler& installPackageHandler()
{
    static InstallPackageHandler handler;
    return handler;
}

}  // namespace

void setPromotionHandlers(MoreSetHandler onMoreSet, InstallPackageHandler onInstallPackage)
{
    moreSetHandler() = std::move(onMoreSet);
    installPackageHandler() = std::move(onInstallPackage);
}

void reportMoreSet(const MoreSetReport& report)
{
    if (moreSetHandler())
        moreSetHandler()(report);
}

void reportInstallPackage(const std::optional<std::string>& package)
{
    if (package && installPackageHandler())
        installPackageHandler()(*package);
}
