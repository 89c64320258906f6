#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/host/table_host_bridge.h"

// The host application of the desktop program: what the phone's activity and
// utility classes do, reduced to what a desktop can show. Every call is
// logged by the table bridge; toasts are shown, and a call the desktop has
// no counterpart for (leaderboards, sharing, the maker's pages) shows a toast
// saying what the phone would do. Web addresses go to openLink.
namespace tidemark {

struct DesktopHostSetup {
    std::string language;  // what the device reports, e.g. "ko_KR"
    std::string country;   // e.g. "KR"
    // Shows a short notice over the running screen.
    std::function<void(const std::string& text)> showToast;
    // Opens or names a web page a phone would open (a store entry, the terms);
    // true when it was opened, false when it was only named, and then a toast
    // says what the phone would do.
    std::function<bool(const std::string& url)> openLink;
};

inline constexpr const char* kPackageName = "com.quenlab.tidemark";

std::unique_ptr<engine::TableHostBridge> make_desktop_host(DesktopHostSetup setup);

// What a phone's cross-promotion class reports once the game runs: this app
// by package name, PNG images, the column layout. Taken on the main thread's
// next turn, after the game has started.
void report_catalogue(const std::string& country);

}  // namespace tidemark
