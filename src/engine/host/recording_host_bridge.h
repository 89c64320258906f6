#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host_bridge.h"
#include "engine/host/table_host_bridge.h"

namespace engine {

// A host for tests: it remembers every call and has only the methods it is
// told about (or every method, if told so).
class RecordingHostBridge final : public HostBridge {
public:
    struct Call {
        std::string className;
        std::string method;
        std::string signature;
        std::vector<HostValue> args;
        bool found = false;  // the method existed and the arguments fit it

        bool operator==(const Call&) const = default;
    };

    // Declares the method; it answers the default of its result type.
    void provide(std::string_view className, std::string_view method, std::string_view signature);
    // Declares the method answering `result` (a text for "...)Ljava/lang/String;").
    void provide(std::string_view className, std::string_view method, std::string_view signature,
                 HostValue result);
    // From now on every method with a valid signature exists and answers the
    // default of its result type, unless declared otherwise.
    void provide_every_method() { m_bEveryMethod = true; }

    std::optional<HostValue> call_static(std::string_view className, std::string_view method,
                                         std::string_view signature, std::span<const HostValue> args) override;
    // Looked up, not called: no call is recorded.
    bool has_static(std::string_view className, std::string_view method, std::string_view signature) override;

    const std::vector<Call>& calls() const { return m_vCalls; }
    // The calls of one method name, in order.
    std::vector<Call> calls_of(std::string_view method) const;
    void clear_calls() { m_vCalls.clear(); }

private:
    std::optional<HostValue> answer(std::string_view className, std::string_view method,
                                    std::string_view signature, std::span<const HostValue> args) const;

    std::map<HostMethodKey, HostValue> m_Answers;
    std::vector<Call> m_vCalls;
    bool m_bEveryMethod = false;
};

}  // namespace engine
