#include "engine/host/host_bridge.h"

#include <utility>

namespace engine {
namespace {

// Stands in until a real bridge is installed: every lookup fails, as with a
// host class that has none of the methods.
class AbsentHostBridge final : public HostBridge {
public:
    std::optional<HostValue> call_static(std::string_view, std::string_view, std::string_view,
                                         std::span<const HostValue>) override
    {
        return std::nullopt;
    }
    bool has_static(std::string_view, std::string_view, std::string_view) override { return false; }
};

std::unique_ptr<HostBridge>& installed_bridge()
{
    static std::unique_ptr<HostBridge> bridge = std::make_unique<AbsentHostBridge>();
    return bridge;
}

}  // namespace

HostBridge& host_bridge()
{
    return *installed_bridge();
}

std::unique_ptr<HostBridge> set_host_bridge(std::unique_ptr<HostBridge> bridge)
{
    if (!bridge)
        bridge = std::make_unique<AbsentHostBridge>();
    return std::exchange(installed_bridge(), std::move(bridge));
}

}  // namespace engine
