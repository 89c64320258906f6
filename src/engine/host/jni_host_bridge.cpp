#include "engine/host/jni_host_bridge.h"

#include "engine/core/utf8.h"
#include "engine/host/host_signature.h"
#include "engine/host/table_host_bridge.h"
#include "engine/services/event_log.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr char32_t FIRST_SUPPLEMENTARY = 0x10000;
constexpr char16_t FIRST_HIGH_SURROGATE = 0xD800;
constexpr char16_t FIRST_LOW_SURROGATE = 0xDC00;
constexpr char16_t LAST_SURROGATE = 0xDFFF;
constexpr int SURROGATE_BITS = 10;

bool is_high_surrogate(char16_t unit)
{
    return unit >= FIRST_HIGH_SURROGATE && unit < FIRST_LOW_SURROGATE;
}

bool is_low_surrogate(char16_t unit)
{
    return unit >= FIRST_LOW_SURROGATE && unit <= LAST_SURROGATE;
}

// UTF-8 from the core as Java's UTF-16; malformed bytes arrive as U+FFFD.
std::u16string utf8_to_utf16(std::string_view text)
{
    std::u16string result;
    for (const DecodedCodePoint& decoded : decode_utf8(text)) {
        const char32_t code = decoded.value;
        // Decoding never yields a surrogate, so a value below 0x10000 fits one unit as it is.
        if (code < FIRST_SUPPLEMENTARY) {
            result.push_back(static_cast<char16_t>(code));
            continue;
        }
        // U+1F600 less 0x10000 is 0xF600: the upper bits 0x3D give D83D, the lower ten 0x200 give
        // DE00.
        result.push_back(static_cast<char16_t>(FIRST_HIGH_SURROGATE + ((code - FIRST_SUPPLEMENTARY) >> SURROGATE_BITS)));
        result.push_back(static_cast<char16_t>(FIRST_LOW_SURROGATE + ((code - FIRST_SUPPLEMENTARY) & 0x3FF)));
    }
    return result;
}

// Java's UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // The bounds test comes before the look at the next unit, so a high surrogate at the end
        // of the text counts as unpaired.
        if (is_high_surrogate(text[i]) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            code = FIRST_SUPPLEMENTARY + ((code - FIRST_HIGH_SURROGATE) << SURROGATE_BITS) +
                   (text[i + 1] - FIRST_LOW_SURROGATE);
            ++i;
        }
        // An unpaired surrogate is passed on unchanged; append_utf8 is what replaces it.
        append_utf8(result, code);
    }
    return result;
}

// The JNIEnv of the calling thread, attaching it for the lifetime of this
// object when the JVM did not know it.
class ThreadEnv {
public:
    explicit ThreadEnv(JavaVM* vm) : m_pVm(vm)
    {
        if (!vm)
            return;
        void* env = nullptr;
        // A thread that is already attached, such as one that came from Java or is inside an outer
        // host call, is used as it is and not detached afterwards.
        const jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
        if (status == JNI_OK) {
            m_pEnv = static_cast<JNIEnv*>(env);
            return;
        }
        if (status == JNI_EDETACHED && vm->AttachCurrentThread(reinterpret_cast<void**>(&m_pEnv), nullptr) == JNI_OK)
            m_bAttached = true;
        else
            m_pEnv = nullptr;
    }
    ~ThreadEnv()
    {
        // Detaches only what this object attached; detaching a thread that others attached would
        // invalidate the JNIEnv they still use.
        if (m_bAttached)
            m_pVm->DetachCurrentThread();
    }
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;

    JNIEnv* get() const { return m_pEnv; }

private:
    JavaVM* m_pVm = nullptr;
    JNIEnv* m_pEnv = nullptr;
    bool m_bAttached = false;
};

// Local references made during one call, all released when it ends.
class LocalRefs {
public:
    explicit LocalRefs(JNIEnv* env) : m_pEnv(env) {}
    ~LocalRefs()
    {
        // DeleteLocalRef is one of the few JNI functions allowed while an exception is pending, so
        // this may run on any return path.
        for (jobject ref : m_vRefs)
            m_pEnv->DeleteLocalRef(ref);
    }
    LocalRefs(const LocalRefs&) = delete;
    LocalRefs& operator=(const LocalRefs&) = delete;

    template <typename T>
    T keep(T ref)
    {
        if (ref)
            m_vRefs.push_back(ref);
        return ref;
    }

private:
    JNIEnv* m_pEnv;
    std::vector<jobject> m_vRefs;
};

// True (and the exception cleared) when the last JNI call threw.
bool threw(JNIEnv* env)
{
    // Most JNI functions must not be called with an exception pending, so this follows each step
    // that can throw before the next one starts.
    if (!env->ExceptionCheck())
        return false;
    env->ExceptionClear();
    return true;
}

// Any object made here belongs to `refs`, so the jvalue is good only while `refs` lives. Returns
// nullopt when Java could not create the object.
std::optional<jvalue> to_java(JNIEnv* env, LocalRefs& refs, const HostValue& value)
{
    jvalue java {};
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        java.i = *number;
        return java;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        const std::u16string utf16 = utf8_to_utf16(*text);
        // NewString takes UTF-16 with a length, so embedded zeros and supplementary characters
        // survive; NewStringUTF would expect JNI's modified UTF-8.
        java.l = refs.keep(env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size())));
        return threw(env) || !java.l ? std::nullopt : std::optional(java);
    }
    // std::get throws on a monostate, but arguments_fit has already refused one, as no parsed
    // argument has type Void.
    const auto& bytes = std::get<std::vector<std::uint8_t>>(value);
    const jbyteArray array = refs.keep(env->NewByteArray(static_cast<jsize>(bytes.size())));
    if (threw(env) || !array)
        return std::nullopt;
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
    java.l = array;
    return java;
}

// A null result becomes the type's empty value. The casts rely on the method ID having been looked
// up with a signature whose return type is `type`.
HostValue from_java_object(JNIEnv* env, HostType type, jobject object)
{
    if (!object)
        return default_value(type);
    if (type == HostType::String) {
        const auto string = static_cast<jstring>(object);
        std::u16string utf16(static_cast<std::size_t>(env->GetStringLength(string)), u'\0');
        env->GetStringRegion(string, 0, static_cast<jsize>(utf16.size()), reinterpret_cast<jchar*>(utf16.data()));
        return utf16_to_utf8(utf16);
    }
    const auto array = static_cast<jbyteArray>(object);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(env->GetArrayLength(array)));
    env->GetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
    return bytes;
}

std::optional<HostValue> invoke(JNIEnv* env, LocalRefs& refs, jclass cls, jmethodID method, HostType result,
                                const jvalue* args)
{
    // Starts as monostate, which is already the answer for a void method.
    HostValue value;
    switch (result) {
    case HostType::Void:
        env->CallStaticVoidMethodA(cls, method, args);
        break;
    case HostType::Int:
        value = std::int32_t {env->CallStaticIntMethodA(cls, method, args)};
        break;
    case HostType::String:
    case HostType::Bytes: {
        const jobject object = refs.keep(env->CallStaticObjectMethodA(cls, method, args));
        // Checked before the object is used, since the conversion makes further JNI calls.
        if (threw(env))
            return std::nullopt;
        value = from_java_object(env, result, object);
        break;
    }
    }
    // Covers the void and int calls, and anything thrown while a string or array was copied out.
    if (threw(env))
        return std::nullopt;
    return value;
}

// Every host class and method looked up, for all threads and for the life
// of the process: global references and method IDs stay valid as long as the
// JVM, which outlives the library. Nothing is looked up under the lock, since
// a lookup may run Java code that calls back into us.
class LookupCache {
public:
    // Never destroyed: a thread may still make a host call while the process ends.
    static LookupCache& shared()
    {
        static auto* const pCache = new LookupCache;
        return *pCache;
    }

    void remember_class_loader(JNIEnv* env, jclass hostClass);
    // The class, or nullptr when it cannot be found (logged once).
    jclass find_class(JNIEnv* env, std::string_view className);
    // The static method, or nullptr when it cannot be found (logged once).
    jmethodID find_method(JNIEnv* env, jclass cls, std::string_view className, std::string_view method,
                          std::string_view signature);

private:
    jclass look_up_class(JNIEnv* env, std::string_view className);
    void report_once(const std::string& what);

    std::mutex m_Mutex;
    // Atomic because it is read without the mutex; once true, the loader and its method are set
    // and no longer change.
    std::atomic<bool> m_bHasLoader{false};
    jobject m_pClassLoader = nullptr;
    jmethodID m_pLoadClass = nullptr;
    // nullptr marks a lookup that failed.
    std::map<std::string, jclass, std::less<>> m_mapClasses;
    std::map<HostMethodKey, jmethodID, std::less<>> m_mapMethods;
    std::set<std::string, std::less<>> m_setReported;
};

// FindClass on a thread attached from native code sees only the system classes, so the
// application's own loader is kept for later lookups. Any failure on the way leaves the cache
// without a loader, and a later call may try again.
void LookupCache::remember_class_loader(JNIEnv* env, jclass hostClass)
{
    if (m_bHasLoader || !hostClass)
        return;
    LocalRefs refs(env);
    // The class of a class object is java.lang.Class, which is where getClassLoader is declared.
    const jclass classClass = refs.keep(env->GetObjectClass(hostClass));
    const jmethodID getClassLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    if (threw(env) || !getClassLoader)
        return;
    const jobject loader = refs.keep(env->CallObjectMethod(hostClass, getClassLoader));
    if (threw(env) || !loader)
        return;
    const jclass loaderClass = refs.keep(env->FindClass("java/lang/ClassLoader"));
    const jmethodID loadClass =
        loaderClass ? env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;") : nullptr;
    if (threw(env) || !loadClass)
        return;
    const std::lock_guard lock(m_Mutex);
    // Another thread may have stored its loader while this one was looking; the first stays.
    if (m_bHasLoader)
        return;
    m_pClassLoader = env->NewGlobalRef(loader);
    m_pLoadClass = loadClass;
    // Classes missed before may be visible through the loader.
    std::erase_if(m_mapClasses, [](const auto& entry) { return entry.second == nullptr; });
    // Set last, so a thread that sees true also sees the loader and the method written above.
    m_bHasLoader = m_pClassLoader != nullptr;
}

jclass LookupCache::look_up_class(JNIEnv* env, std::string_view className)
{
    LocalRefs refs(env);
    jclass found = nullptr;
    if (m_bHasLoader) {
        std::string dotted(className);
        // loadClass wants dots where FindClass wants slashes: "java/lang/String" becomes
        // "java.lang.String".
        std::ranges::replace(dotted, '/', '.');
        const jstring name = refs.keep(env->NewStringUTF(dotted.c_str()));
        found = name ? refs.keep(static_cast<jclass>(env->CallObjectMethod(m_pClassLoader, m_pLoadClass, name)))
                     : nullptr;
    } else {
        found = refs.keep(env->FindClass(std::string(className).c_str()));
    }
    // Also clears the exception left by a failed NewStringUTF, where `found` is null.
    if (threw(env) || !found)
        return nullptr;
    // The local reference ends with this function and belongs to one thread; the cache needs one
    // that lasts and works on all threads.
    return static_cast<jclass>(env->NewGlobalRef(found));
}

jclass LookupCache::find_class(JNIEnv* env, std::string_view className)
{
    {
        const std::lock_guard lock(m_Mutex);
        if (const auto known = m_mapClasses.find(className); known != m_mapClasses.end())
            return known->second;
    }
    const jclass found = look_up_class(env, className);
    {
        const std::lock_guard lock(m_Mutex);
        const auto [entry, bAdded] = m_mapClasses.emplace(std::string(className), found);
        // Two threads can miss the cache together and both look the class up. The first entry
        // stays, and the later thread drops its own global reference and returns the stored one.
        if (!bAdded) {
            if (found)
                env->DeleteGlobalRef(found);
            return entry->second;
        }
    }
    if (!found)
        report_once("host class " + std::string(className) + " not found");
    return found;
}

jmethodID LookupCache::find_method(JNIEnv* env, jclass cls, std::string_view className, std::string_view method,
                                   std::string_view signature)
{
    HostMethodKey key{std::string(className), std::string(method), std::string(signature)};
    {
        const std::lock_guard lock(m_Mutex);
        if (const auto known = m_mapMethods.find(key); known != m_mapMethods.end())
            return known->second;
    }
    // The key's strings are used because JNI needs zero-terminated text, which a string_view does
    // not promise.
    jmethodID found = env->GetStaticMethodID(cls, std::get<1>(key).c_str(), std::get<2>(key).c_str());
    if (threw(env))
        found = nullptr;
    {
        const std::lock_guard lock(m_Mutex);
        // A second thread's emplace changes nothing, and a method ID needs no release, so there is
        // nothing to give back as there is for a class.
        m_mapMethods.emplace(key, found);
    }
    if (!found)
        report_once("host method " + std::get<0>(key) + "." + std::get<1>(key) + " " + std::get<2>(key) + " not found");
    return found;
}

void LookupCache::report_once(const std::string& what)
{
    {
        const std::lock_guard lock(m_Mutex);
        // The lock covers only the set; it is released before logging.
        if (!m_setReported.insert(what).second)
            return;
    }
    log_warning(what);
}

}  // namespace

bool JniHostBridge::has_static(std::string_view className, std::string_view method, std::string_view signature)
{
    if (!parse_host_signature(signature))
        return false;
    const ThreadEnv threadEnv(m_pVm);
    JNIEnv* env = threadEnv.get();
    if (!env)
        return false;
    LookupCache& cache = LookupCache::shared();
    const jclass cls = cache.find_class(env, className);
    return cls && cache.find_method(env, cls, className, method, signature);
}

std::optional<HostValue> JniHostBridge::call_static(std::string_view className, std::string_view method,
                                                    std::string_view signatureText, std::span<const HostValue> args)
{
    const std::optional<HostSignature> signature = parse_host_signature(signatureText);
    // JNI does not check the jvalue array against the method, so a wrong count or type has to be
    // stopped here.
    if (!signature || !arguments_fit(*signature, args))
        return std::nullopt;
    const ThreadEnv threadEnv(m_pVm);
    JNIEnv* env = threadEnv.get();
    if (!env)
        return std::nullopt;

    LookupCache& cache = LookupCache::shared();
    const jclass cls = cache.find_class(env, className);
    if (!cls)
        return std::nullopt;
    const jmethodID methodId = cache.find_method(env, cls, className, method, signatureText);
    if (!methodId)
        return std::nullopt;

    // Declared after threadEnv and so destroyed before it: the references are deleted while the
    // thread is still attached.
    LocalRefs refs(env);
    std::vector<jvalue> javaArgs;
    for (const HostValue& arg : args) {
        const std::optional<jvalue> java = to_java(env, refs, arg);
        if (!java)
            return std::nullopt;
        javaArgs.push_back(*java);
    }
    // The jvalues hold plain references that `refs` owns, so it has to outlive the call.
    return invoke(env, refs, cls, methodId, signature->result, javaArgs.data());
}

void JniHostBridge::remember_class_loader(JNIEnv* env, jclass hostClass)
{
    if (env)
        LookupCache::shared().remember_class_loader(env, hostClass);
}

}  // namespace engine
