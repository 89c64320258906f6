/*
 * One JVM is started on first use and kept for the whole test process, and the tests reach the
 * host's Java classes through it. Calls into the library go through Java's static methods, while
 * the log of outgoing calls is fetched through the engine's own bridge. The fixture loads the
 * library first and only then resets the state, because loading it takes a real report.
 */
#include "jvm_host.h"

#include "bridge/message_queue.h"
#include "bridge/host_calls.h"
#include "engine/core/main_thread.h"
#include "engine/host/host_bridge.h"
#include "state/save_files.h"

#include <cstdarg>
#include <cstdlib>

namespace {

JavaVM* g_pJvm = nullptr;

void start_jvm()
{
    // The options point into these two strings, so they must live until the JVM has been created.
    std::string classPath = std::string("-Djava.class.path=") + TIDEMARK_JVM_CLASSPATH;
    std::string libraryPath = std::string("-Djava.library.path=") + TIDEMARK_LIBRARY_DIR;
    JavaVMOption options[] = {
        {classPath.data(), nullptr},
        {libraryPath.data(), nullptr},
        // Leave SIGINT, SIGTERM and friends to the test runner.
        {const_cast<char*>("-Xrs"), nullptr},
    };
    JavaVMInitArgs args {};
    args.version = JNI_VERSION_1_8;
    args.nOptions = static_cast<jint>(std::size(options));
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    // The creating thread is attached by this call, which is why jvm_env() works there without
    // attaching.
    if (JNI_CreateJavaVM(&g_pJvm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot start a JVM\n");
        std::abort();
    }
}

jclass host_class(JNIEnv* env, const char* className)
{
    const jclass cls = env->FindClass(className);
    if (!cls) {
        env->ExceptionDescribe();
        std::abort();
    }
    return cls;
}

}  // namespace

// The start is not locked, so the first call must be over before other threads call this; the
// fixture's SetUp sees to that.
JavaVM* jvm()
{
    if (!g_pJvm)
        start_jvm();
    return g_pJvm;
}

JNIEnv* jvm_env()
{
    void* env = nullptr;
    if (jvm()->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK)
        std::abort();
    return static_cast<JNIEnv*>(env);
}

namespace {

// Returns void because ASSERT_NE leaves the function with a plain return.
void call_static_void(const char* className, const char* name, const char* signature, va_list args)
{
    JNIEnv* env = jvm_env();
    const jclass cls = host_class(env, className);
    const jmethodID method = env->GetStaticMethodID(cls, name, signature);
    ASSERT_NE(method, nullptr) << name << signature;
    env->CallStaticVoidMethodV(cls, method, args);
    EXPECT_FALSE(env->ExceptionCheck()) << name << " threw";
    // Most JNI calls are not allowed while an exception is pending, so a throwing method must not
    // affect later ones.
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
}

}  // namespace

// The arguments must match the signature in number and type; nothing checks them.
void call_entry(const char* name, const char* signature, ...)
{
    va_list args;
    va_start(args, signature);
    call_static_void(HOST_ACTIVITY_CLASS, name, signature, args);
    va_end(args);
}

void call_class_entry(const char* className, const char* name, const char* signature, ...)
{
    va_list args;
    va_start(args, signature);
    call_static_void(className, name, signature, args);
    va_end(args);
}

jstring java_text(const char* text)
{
    return jvm_env()->NewStringUTF(text);
}

// Zero bytes are kept, since the length comes from the string. The caller deletes the returned
// local reference.
jbyteArray java_bytes(const std::string& bytes)
{
    JNIEnv* env = jvm_env();
    const jbyteArray array = env->NewByteArray(static_cast<jsize>(bytes.size()));
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
    return array;
}

std::string take_host_calls()
{
    const auto calls = engine::host_bridge().call_static(HOST_ACTIVITY_CLASS, "takeCalls", "()Ljava/lang/String;", {});
    // Without an answer, this text makes the caller's comparison fail visibly.
    return calls ? std::get<std::string>(*calls) : "<host call log unreachable>";
}

void run_main_thread_tasks()
{
    engine::drain_main_thread_tasks();
}

void JvmHostTest::SetUp()
{
    SaveDirTest::SetUp();
    // Loads the library into the JVM (once per process).
    call_entry("setRewardAdLoaded", "()V");
    run_main_thread_tasks();
    // Undoes what the loading report changed. The save directory is set before loading, so the
    // state comes from this test's own files.
    restoreLoadTimeState();
    setSaveDirectory(m_dir.string());
    loadSavedState();
    clearCommonMsg();
    take_host_calls();
}

void JvmHostTest::TearDown()
{
    // Uses up leftover reports here, so that none runs in the next test.
    run_main_thread_tasks();
    clearCommonMsg();
    SaveDirTest::TearDown();
}
