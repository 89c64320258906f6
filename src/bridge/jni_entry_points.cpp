// The native entry points of the host activity and the library's load hook.
// Entry points run on the host's threads: each converts its arguments and
// hands the call to the main thread, which runs it between frames (and while
// frames are paused in the background), so shared state and save files are
// only ever touched there. The locked message queue is used at once:
// sign-in messages go straight into it, and the language report empties it.
// Arrays are measured before anything is copied, and the main thread takes
// only so many waiting reports, so no host can exhaust our memory.

#include "bridge/host_calls.h"
#include "bridge/host_setters.h"
#include "bridge/message_queue.h"
#include "bridge/promotion_entry_points.h"
#include "engine/core/main_thread.h"
#include "engine/host/jni_host_bridge.h"
#include "engine/services/event_log.h"
#include "state/save_files.h"

#include <jni.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sign-in messages waiting for the screens beyond this many are refused.
constexpr int MAX_WAITING_HOST_MESSAGES = 1024;

// At most the first `limit` bytes of the Java array (nullopt for a null
// array). Each caller passes one more than it accepts, so a longer array
// still reads as too long without being copied whole.
std::optional<std::vector<char>> leading_bytes(JNIEnv* env, jbyteArray array, std::size_t limit)
{
    if (!array)
        return std::nullopt;
    const auto length = std::min<std::size_t>(static_cast<std::size_t>(env->GetArrayLength(array)), limit);
    std::vector<char> bytes(length);
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(length), reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

std::vector<char> leading_bytes_or_empty(JNIEnv* env, jbyteArray array, std::size_t limit)
{
    return leading_bytes(env, array, limit).value_or(std::vector<char>());
}

// Host threads hammering a full queue would otherwise write a warning per
// refusal, tens of thousands a second.
constexpr std::chrono::seconds REFUSAL_WARNING_INTERVAL{5};

void note_refusal(bool bRefused, const char* entryPoint)
{
    static engine::RateLimitedWarning s_Warning(REFUSAL_WARNING_INTERVAL);
    if (bRefused)
        s_Warning.warn(std::string("main thread is not keeping up: ") + entryPoint + " refused");
}

void hand_over(const char* entryPoint, std::function<void()> report)
{
    note_refusal(!engine::offer_to_main_thread(std::move(report)), entryPoint);
}

// Every entry point first: the host class it was called on shows where the
// app's classes are, for host calls from threads that cannot see them.
void remember_host(JNIEnv* env, jclass cls)
{
    engine::JniHostBridge::remember_class_loader(env, cls);
}

// Runs `body`, letting no C++ exception reach the JVM; a report that threw
// is lost, and the log says so.
template <typename Body>
void guarded(Body body) noexcept
{
    try {
        body();
    } catch (const std::exception& failure) {
        engine::log_warning(std::string("native entry point failed: ") + failure.what());
    } catch (...) {
        engine::log_warning("native entry point failed");
    }
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setCountryLangVername(
    JNIEnv* env, jclass cls, jbyteArray country, jbyteArray language, jbyteArray version)
{
    guarded([&] {
        remember_host(env, cls);
        // Only what was queued before this report is dropped; a sign-in
        // message the host sends right after it must survive.
        clearCommonMsg();
        hand_over("setCountryLangVername",
                  [country = leading_bytes_or_empty(env, country, COUNTRY_BUFFER_SIZE),
                   language = leading_bytes_or_empty(env, language, LANGUAGE_BUFFER_SIZE),
                   version = leading_bytes_or_empty(env, version, VERSION_BUFFER_SIZE)] {
                      storeCountryLangVername(country, language, version);
                  });
    });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setGooPlayMessage(JNIEnv* env, jclass cls,
                                                                                   jbyteArray message)
{
    guarded([&] {
        remember_host(env, cls);
        const std::optional<std::vector<char>> bytes = leading_bytes(env, message, MESSAGE_SIZE + 1);
        if (!bytes)
            return;
        const bool bRefused = getCommonMsgCnt() >= MAX_WAITING_HOST_MESSAGES;
        note_refusal(bRefused, "setGooPlayMessage");
        if (!bRefused)
            setMultiPlayMessage(bytes->data(), static_cast<int>(bytes->size()));
    });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setRewardAdLoaded(JNIEnv* env, jclass cls)
{
    guarded([&] {
        remember_host(env, cls);
        hand_over("setRewardAdLoaded", [] { setRewardAdLoaded(); });
    });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setRewardAdUndo(JNIEnv* env, jclass cls,
                                                                                 jint count)
{
    guarded([&] {
        remember_host(env, cls);
        hand_over("setRewardAdUndo", [count] { setRewardAdUndo(count); });
    });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setAchievement(JNIEnv* env, jclass cls,
                                                                                jint index)
{
    guarded([&] {
        remember_host(env, cls);
        hand_over("setAchievement", [index] { setAchievement(index); });
    });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setSavedData(JNIEnv* env, jclass cls, jint wins,
                                                                              jint losses, jint draws, jint score,
                                                                              jint undo, jbyteArray block)
{
    guarded([&] {
        remember_host(env, cls);
        const std::optional<std::vector<char>> bytes = leading_bytes(env, block, PROGRESS_BLOCK_SIZE + 1);
        if (!bytes)
            return;
        hand_over("setSavedData", [=, bytes = *bytes] {
            setSavedData(wins, losses, draws, score, undo, bytes.data(), static_cast<int>(bytes.size()));
        });
    });
}

}  // extern "C"

namespace {

// Every native method of the host activity with its Java signature.
const JNINativeMethod NATIVE_METHODS[] = {
    {const_cast<char*>("setCountryLangVername"), const_cast<char*>("([B[B[B)V"),
     reinterpret_cast<void*>(&Java_com_quenlab_tidemark_TidemarkActivity_setCountryLangVername)},
    {const_cast<char*>("setGooPlayMessage"), const_cast<char*>("([B)V"),
     reinterpret_cast<void*>(&Java_com_quenlab_tidemark_TidemarkActivity_setGooPlayMessage)},
    {const_cast<char*>("setRewardAdLoaded"), const_cast<char*>("()V"),
     reinterpret_cast<void*>(&Java_com_quenlab_tidemark_TidemarkActivity_setRewardAdLoaded)},
    {const_cast<char*>("setRewardAdUndo"), const_cast<char*>("(I)V"),
     reinterpret_cast<void*>(&Java_com_quenlab_tidemark_TidemarkActivity_setRewardAdUndo)},
    {const_cast<char*>("setAchievement"), const_cast<char*>("(I)V"),
     reinterpret_cast<void*>(&Java_com_quenlab_tidemark_TidemarkActivity_setAchievement)},
    {const_cast<char*>("setSavedData"), const_cast<char*>("(IIIII[B)V"),
     reinterpret_cast<void*>(&Java_com_quenlab_tidemark_TidemarkActivity_setSavedData)},
};

// Binds the table to the host class, so a name or signature that does not
// match the Java declarations shows at load rather than at the first call.
// When the whole table is refused, each method is tried alone so that the
// warning names every one that does not match; the exported names still
// resolve for the rest.
void register_natives(JNIEnv* env, jclass cls)
{
    constexpr auto count = static_cast<jint>(std::size(NATIVE_METHODS));
    if (env->RegisterNatives(cls, NATIVE_METHODS, count) == JNI_OK)
        return;
    env->ExceptionClear();
    for (const JNINativeMethod& method : NATIVE_METHODS) {
        if (env->RegisterNatives(cls, &method, 1) == JNI_OK)
            continue;
        env->ExceptionClear();
        engine::log_warning(std::string("cannot register native ") + HOST_ACTIVITY_CLASS + "." + method.name + " " +
                            method.signature);
    }
}

}  // namespace

// The JVM may run this more than once (a second library that depends on
// this one is loaded): the bridge is installed once and never replaced, so a
// host call in flight on another thread keeps its bridge.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK)
        return JNI_ERR;
    JNIEnv* pEnv = static_cast<JNIEnv*>(env);
    guarded([vm, pEnv] {
        static std::once_flag s_BridgeInstalled;
        std::call_once(s_BridgeInstalled,
                       [vm] { engine::set_host_bridge(std::make_unique<engine::JniHostBridge>(vm)); });
        // Here FindClass sees the classes of the loader that loads us.
        const jclass cls = pEnv->FindClass(HOST_ACTIVITY_CLASS);
        if (!cls) {
            pEnv->ExceptionClear();
            engine::log_warning(std::string("host class ") + HOST_ACTIVITY_CLASS + " not found at load");
            return;
        }
        remember_host(pEnv, cls);
        register_natives(pEnv, cls);
        pEnv->DeleteLocalRef(cls);
        // Every host method is looked up now, together; the bridge logs each
        // one the host lacks, once.
        checkHostMethods();
    });
    return JNI_VERSION_1_6;
}

// The native entry points of the host's cross-promotion class
// ("com/quenlab/util/MoreManager"). They are found by their exported names:
// that class may load after this library, so there is nothing to bind at
// load time.

namespace {

// The Java text as UTF-8; nullopt for a null reference.
std::optional<std::string> text_of(JNIEnv* env, jstring text)
{
    if (!text)
        return std::nullopt;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return std::nullopt;
    }
    std::string value(chars);
    env->ReleaseStringUTFChars(text, chars);
    return value;
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_quenlab_util_MoreManager_NativeMoreSet(JNIEnv* env, jclass, jstring idKind,
                                                                     jstring imgType, jstring country,
                                                                     jstring package, jstring extra, jint screen,
                                                                     jint noAuto)
{
    guarded([&] {
        MoreSetReport report{text_of(env, idKind),  text_of(env, imgType), text_of(env, country),
                             text_of(env, package), text_of(env, extra),   screen,
                             noAuto};
        hand_over("NativeMoreSet", [report = std::move(report)] { reportMoreSet(report); });
    });
}

JNIEXPORT void JNICALL Java_com_quenlab_util_MoreManager_NativeInstallPackage(JNIEnv* env, jclass, jstring package)
{
    guarded([&] {
        hand_over("NativeInstallPackage", [package = text_of(env, package)] { reportInstallPackage(package); });
    });
}

}  // extern "C"
