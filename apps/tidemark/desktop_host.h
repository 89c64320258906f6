#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/host/table_host_bridge.h"

// The host application of the desktop program: what the phone's activity and
// utility classes do, reduced to what a desktop can show. Every call is
// logged by the table bridge; links are printed, toasts shown.
namespace tidemark {

struct DesktopHostSetup {
    std::string language;  // what the device reports, e.g. "ko_KR"
    std::string country;   // e.g. "KR"
    // Shows a short notice over the running screen.
    std::function<void(const std::string& text)> showToast;
    // Tells the player about a page or store entry a phone would open.
    std::function<void(const std::string& link)> openLink;
};

inline constexpr const char* kPackageName = "com.quenlab.tidemark";

std::unique_ptr<engine::TableHostBridge> make_desktop_host(DesktopHostSetup setup);

}  // namespace tidemark
