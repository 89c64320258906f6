#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/host/host_bridge.h"
#include "engine/host/host_signature.h"

namespace engine {

// The identity of a host method: class, method name and signature.
using HostMethodKey = std::tuple<std::string, std::string, std::string>;

// A host made of C++ handlers, as the desktop program provides. Every call is
// reported to the event log as "host METHOD ARGS…", found or not.
class TableHostBridge final : public HostBridge {
public:
    using Handler = std::function<HostValue(std::span<const HostValue> args)>;

    // Makes the method callable; a later registration of the same method
    // replaces the earlier one. Returns false, registering nothing, for a
    // signature host calls cannot have.
    bool add(std::string_view className, std::string_view method, std::string_view signature, Handler handler);

    // Fails (nullopt) for a method never added and for arguments that do not
    // fit its signature. A handler's result of the wrong type reads as the
    // default of the declared type.
    std::optional<HostValue> call_static(std::string_view className, std::string_view method,
                                         std::string_view signature, std::span<const HostValue> args) override;
    bool has_static(std::string_view className, std::string_view method, std::string_view signature) override;

private:
    struct Entry {
        HostSignature signature;
        Handler handler;
    };

    std::map<HostMethodKey, Entry> m_Methods;
};

}  // namespace engine
