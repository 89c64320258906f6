#include "engine/host/recording_host_bridge.h"

#include <utility>

#include "engine/host/host_signature.h"

namespace engine {

void RecordingHostBridge::provide(std::string_view className, std::string_view method, std::string_view signature)
{
    // A signature that does not parse is stored with the Void default; answer rejects such a
    // signature before it looks in the map.
    const std::optional<HostSignature> parsed = parse_host_signature(signature);
    provide(className, method, signature, default_value(parsed ? parsed->result : HostType::Void));
}

void RecordingHostBridge::provide(std::string_view className, std::string_view method, std::string_view signature,
                                  HostValue result)
{
    m_Answers.insert_or_assign(HostMethodKey(className, method, signature), std::move(result));
}

std::optional<HostValue> RecordingHostBridge::call_static(std::string_view className, std::string_view method,
                                                          std::string_view signature,
                                                          std::span<const HostValue> args)
{
    std::optional<HostValue> result = answer(className, method, signature, args);
    // The arguments are copied because the span only views the caller's values, while the log
    // outlives the call.
    m_vCalls.push_back(Call{std::string(className), std::string(method), std::string(signature),
                            std::vector<HostValue>(args.begin(), args.end()), result.has_value()});
    return result;
}

bool RecordingHostBridge::has_static(std::string_view className, std::string_view method,
                                     std::string_view signature)
{
    if (!parse_host_signature(signature))
        return false;
    return m_bEveryMethod || m_Answers.contains(HostMethodKey(className, method, signature));
}

std::optional<HostValue> RecordingHostBridge::answer(std::string_view className, std::string_view method,
                                                     std::string_view signature,
                                                     std::span<const HostValue> args) const
{
    const std::optional<HostSignature> parsed = parse_host_signature(signature);
    // This check comes first, so even a declared method gives nullopt when the arguments do not
    // fit.
    if (!parsed || !arguments_fit(*parsed, args))
        return std::nullopt;
    const auto declared = m_Answers.find(HostMethodKey(className, method, signature));
    if (declared != m_Answers.end())
        return declared->second;
    if (m_bEveryMethod)
        return default_value(parsed->result);
    return std::nullopt;
}

std::vector<RecordingHostBridge::Call> RecordingHostBridge::calls_of(std::string_view method) const
{
    std::vector<Call> matching;
    for (const Call& call : m_vCalls) {
        if (call.method == method)
            matching.push_back(call);
    }
    return matching;
}

}  // namespace engine
