#pragma once

#include "engine/host/host_bridge.h"

#include <jni.h>

namespace engine {

// The host bridge of a Java host: static methods looked up with FindClass and
// GetStaticMethodID on the JavaVM the host loaded us into. Any thread may
// call; a thread the JVM does not know is attached for the call and detached
// again. Arguments and results follow the signature: 'I' as int,
// "Ljava/lang/String;" as text (UTF-8 here, UTF-16 in Java), "[B" as bytes,
// 'V' as no result. A signature with other types, arguments that do not match
// it, a failed lookup or an exception thrown by the method all give nullopt;
// pending exceptions are cleared and every local reference is released.
class JniHostBridge final : public HostBridge {
public:
    explicit JniHostBridge(JavaVM* vm) : m_pVm(vm) {}

    std::optional<HostValue> call_static(std::string_view className, std::string_view method,
                                         std::string_view signature, std::span<const HostValue> args) override;

private:
    JavaVM* m_pVm = nullptr;
};

}  // namespace engine
