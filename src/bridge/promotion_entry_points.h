#pragma once

#include <functional>
#include <optional>
#include <string>

// What the host's cross-promotion class reports (NativeMoreSet and
// NativeInstallPackage), as plain calls of the main thread. The catalogue's
// manager lives above the bridge and registers itself here; until it does,
// the reports are dropped.

// NativeMoreSet's arguments; a text the host passed as null is nullopt.
struct MoreSetReport {
    std::optional<std::string> idKind;   // "AOS_PACKAGE" or "iOS_APPID"
    std::optional<std::string> imgType;  // "webp" or "png"
    std::optional<std::string> country;
    std::optional<std::string> package;
    std::optional<std::string> extra;    // the host's own; only required to be present
    int screen = 0;                      // 0 row layout, otherwise column layout
    int noAuto = 0;                      // 1: never shown after the logo
};

using MoreSetHandler = std::function<void(const MoreSetReport&)>;
using InstallPackageHandler = std::function<void(const std::string& package)>;

// Replaces both handlers (empty ones drop the reports again).
void setPromotionHandlers(MoreSetHandler onMoreSet, InstallPackageHandler onInstallPackage);
void reportMoreSet(const MoreSetReport& report);
// A null identifier is dropped here.
void reportInstallPackage(const std::optional<std::string>& package);
