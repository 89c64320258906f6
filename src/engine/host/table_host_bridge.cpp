#include "engine/host/table_host_bridge.h"

#include <utility>

#include "engine/services/event_log.h"

namespace engine {

bool TableHostBridge::add(std::string_view className, std::string_view method, std::string_view signature,
                          Handler handler)
{
    std::optional<HostSignature> parsed = parse_host_signature(signature);
    if (!parsed || !handler)
        return false;
    m_Methods.insert_or_assign(HostMethodKey(className, method, signature),
                               Entry{std::move(*parsed), std::move(handler)});
    return true;
}

bool TableHostBridge::has_static(std::string_view className, std::string_view method, std::string_view signature)
{
    return m_Methods.contains(HostMethodKey(className, method, signature));
}

std::optional<HostValue> TableHostBridge::call_static(std::string_view className, std::string_view method,
                                                      std::string_view signature, std::span<const HostValue> args)
{
    // Logged before the lookup, so calls that then fail leave a trace too.
    log_event("host " + describe_host_call(method, args));
    const auto found = m_Methods.find(HostMethodKey(className, method, signature));
    if (found == m_Methods.end())
        return std::nullopt;
    const Entry& entry = found->second;
    if (!arguments_fit(entry.signature, args))
        return std::nullopt;
    HostValue result = entry.handler(args);
    // For example, a handler that returns text for a method declared 'I' gives the caller the
    // default int.
    if (!holds_type(result, entry.signature.result))
        return default_value(entry.signature.result);
    return result;
}

}  // namespace engine
