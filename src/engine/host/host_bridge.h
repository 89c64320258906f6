#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// One argument or result of a host call, matching one element of a JNI-style
// method signature: 'I' is an int, "Ljava/lang/String;" a text, "[B" bytes,
// and a 'V' result is monostate.
using HostValue = std::variant<std::monostate, std::int32_t, std::string, std::vector<std::uint8_t>>;

// The application that hosts the core: on a phone, static methods of Java
// classes reached through JNI; on the desktop, a table of C++ handlers.
class HostBridge {
public:
    virtual ~HostBridge() = default;

    // Calls the static method `method` with signature `signature` (e.g.
    // "(IIIIII[B)V") of the host class `className` (slash-separated, e.g.
    // "com/quenlab/tidemark/TidemarkActivity"). Returns nullopt and does
    // nothing when the class or the method cannot be found; otherwise the
    // method's result (monostate for void).
    virtual std::optional<HostValue> call_static(std::string_view className, std::string_view method,
                                                 std::string_view signature,
                                                 std::span<const HostValue> args) = 0;
    // Whether the method can be called, looked up as call_static would look
    // it up (and, on a Java host, kept for later calls).
    virtual bool has_static(std::string_view className, std::string_view method, std::string_view signature) = 0;
};

// The process-wide bridge. Until one is installed, every lookup fails.
HostBridge& host_bridge();
// Installs `bridge` as the process-wide bridge and returns the previous one.
std::unique_ptr<HostBridge> set_host_bridge(std::unique_ptr<HostBridge> bridge);

}  // namespace engine
