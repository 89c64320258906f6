// The native entry points of the host activity and the library's load hook.
// Entry points run on the host's thread: each converts its arguments and
// hands the call to the main thread, which runs it between frames, so shared
// state and save files are only ever touched there. The locked message queue
// is used at once: sign-in messages go straight into it, and the language
// report empties it.

#include "bridge/application_hook.h"
#include "bridge/host_calls.h"
#include "bridge/host_setters.h"
#include "bridge/message_queue.h"
#include "bridge/promotion_entry_points.h"
#include "engine/core/main_thread.h"
#include "engine/host/jni_host_bridge.h"

#include <jni.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The Java byte array as bytes; nullopt for a null array.
std::optional<std::vector<char>> bytes_of(JNIEnv* env, jbyteArray array)
{
    if (!array)
        return std::nullopt;
    std::vector<char> bytes(static_cast<std::size_t>(env->GetArrayLength(array)));
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

std::vector<char> bytes_or_empty(JNIEnv* env, jbyteArray array)
{
    return bytes_of(env, array).value_or(std::vector<char>());
}

// Runs `body`, letting no C++ exception reach the JVM.
template <typename Body>
void guarded(Body body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setCountryLangVername(
    JNIEnv* env, jobject, jbyteArray country, jbyteArray language, jbyteArray version)
{
    guarded([&] {
        // Only what was queued before this report is dropped; a sign-in
        // message the host sends right after it must survive.
        clearCommonMsg();
        engine::post_to_main_thread([country = bytes_or_empty(env, country), language = bytes_or_empty(env, language),
                                     version = bytes_or_empty(env, version)] {
            storeCountryLangVername(country, language, version);
        });
    });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setGooPlayMessage(JNIEnv* env, jobject,
                                                                                   jbyteArray message)
{
    guarded([&] {
        const std::optional<std::vector<char>> bytes = bytes_of(env, message);
        if (bytes)
            setMultiPlayMessage(bytes->data(), static_cast<int>(bytes->size()));
    });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setRewardAdLoaded(JNIEnv*, jobject)
{
    guarded([] { engine::post_to_main_thread([] { setRewardAdLoaded(); }); });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setRewardAdUndo(JNIEnv*, jobject, jint count)
{
    guarded([=] { engine::post_to_main_thread([=] { setRewardAdUndo(count); }); });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setAchievement(JNIEnv*, jobject, jint index)
{
    guarded([=] { engine::post_to_main_thread([=] { setAchievement(index); }); });
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_TidemarkActivity_setSavedData(JNIEnv* env, jobject, jint wins,
                                                                              jint losses, jint draws, jint score,
                                                                              jint undo, jbyteArray block)
{
    guarded([&] {
        const std::optional<std::vector<char>> bytes = bytes_of(env, block);
        if (!bytes)
            return;
        engine::post_to_main_thread([=, bytes = *bytes] {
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
// When the class cannot be found here the exported names still resolve.
void register_natives(JNIEnv* env)
{
    const jclass cls = env->FindClass(HOST_ACTIVITY_CLASS);
    if (!cls) {
        env->ExceptionClear();
        return;
    }
    if (env->RegisterNatives(cls, NATIVE_METHODS, static_cast<jint>(std::size(NATIVE_METHODS))) != JNI_OK)
        env->ExceptionClear();
    env->DeleteLocalRef(cls);
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK)
        return JNI_ERR;
    register_natives(static_cast<JNIEnv*>(env));
    guarded([vm] {
        engine::set_host_bridge(std::make_unique<engine::JniHostBridge>(vm));
        makeHostedApplication();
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
        engine::post_to_main_thread([report = std::move(report)] { reportMoreSet(report); });
    });
}

JNIEXPORT void JNICALL Java_com_quenlab_util_MoreManager_NativeInstallPackage(JNIEnv* env, jclass, jstring package)
{
    guarded([&] {
        engine::post_to_main_thread([package = text_of(env, package)] { reportInstallPackage(package); });
    });
}

}  // extern "C"
