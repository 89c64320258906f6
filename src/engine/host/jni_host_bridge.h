#pragma once

#include "engine/host/host_bridge.h"

#include <jni.h>

namespace engine {

// The host bridge of a Java host: static methods of the host's classes on the
// JavaVM the host loaded us into. Any thread may call; a thread the JVM does
// not know is attached for the call and detached again.
//
// A natively attached thread's FindClass sees only the system's classes, so
// host classes are found through the class loader of a host class met where
// the app's classes are visible (remember_class_loader), and every class and
// method found is kept (global references, method IDs) for all threads. A
// class or method that cannot be found is logged once and its calls do
// nothing.
//
// Arguments and results follow the signature: 'I' as int,
// "Ljava/lang/String;" as text (UTF-8 here, UTF-16 in Java), "[B" as bytes,
// 'V' as no result. A signature with other types, arguments that do not match
// it, a failed lookup or an exception thrown by the method all give nullopt;
// pending exceptions are cleared and every local reference is released.
class JniHostBridge final : public HostBridge {
public:
    explicit JniHostBridge(JavaVM* vm) : m_pVm(vm) {}

    // Keeps `hostClass` (a class of the host app, found on a thread that sees
    // the app's classes: JNI_OnLoad, or a Java thread calling an entry point)
    // and its class loader, unless a loader is kept already. Process-wide;
    // cheap once done.
    static void remember_class_loader(JNIEnv* env, jclass hostClass);

    std::optional<HostValue> call_static(std::string_view className, std::string_view method,
                                         std::string_view signature, std::span<const HostValue> args) override;
    bool has_static(std::string_view className, std::string_view method, std::string_view signature) override;

private:
    JavaVM* m_pVm = nullptr;
};

}  // namespace engine
