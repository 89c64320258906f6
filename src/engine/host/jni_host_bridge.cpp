#include "engine/host/jni_host_bridge.h"

#include "engine/host/host_signature.h"

#include <string>
#include <vector>

namespace engine {
namespace {

constexpr char16_t REPLACEMENT_CHARACTER = 0xFFFD;

// Decodes UTF-8 into UTF-16, replacing every malformed sequence, so that
// no text from the core can upset the JVM.
std::u16string utf8_to_utf16(std::string_view text)
{
    std::u16string result;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 0x2;
            code = (code << 6) | (next & 0x3F);
        }
        const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= minimum[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            result.push_back(REPLACEMENT_CHARACTER);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            result.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return result;
}

void append_utf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string utf16_to_utf8(std::u16string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = REPLACEMENT_CHARACTER;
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
    if (!env->ExceptionCheck())
        return false;
    env->ExceptionClear();
    return true;
}

std::optional<jvalue> to_java(JNIEnv* env, LocalRefs& refs, const HostValue& value)
{
    jvalue java {};
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        java.i = *number;
        return java;
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        const std::u16string utf16 = utf8_to_utf16(*text);
        java.l = refs.keep(env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size())));
        return threw(env) || !java.l ? std::nullopt : std::optional(java);
    }
    const auto& bytes = std::get<std::vector<std::uint8_t>>(value);
    const jbyteArray array = refs.keep(env->NewByteArray(static_cast<jsize>(bytes.size())));
    if (threw(env) || !array)
        return std::nullopt;
    env->SetByteArrayRegion(array, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<const jbyte*>(bytes.data()));
    java.l = array;
    return java;
}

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
        if (threw(env))
            return std::nullopt;
        value = from_java_object(env, result, object);
        break;
    }
    }
    if (threw(env))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<HostValue> JniHostBridge::call_static(std::string_view className, std::string_view method,
                                                    std::string_view signatureText, std::span<const HostValue> args)
{
    const std::optional<HostSignature> signature = parse_host_signature(signatureText);
    if (!signature || !arguments_fit(*signature, args))
        return std::nullopt;
    const ThreadEnv threadEnv(m_pVm);
    JNIEnv* env = threadEnv.get();
    if (!env)
        return std::nullopt;

    LocalRefs refs(env);
    const jclass cls = refs.keep(env->FindClass(std::string(className).c_str()));
    if (threw(env) || !cls)
        return std::nullopt;
    const jmethodID methodId =
        env->GetStaticMethodID(cls, std::string(method).c_str(), std::string(signatureText).c_str());
    if (threw(env) || !methodId)
        return std::nullopt;

    std::vector<jvalue> javaArgs;
    for (const HostValue& arg : args) {
        const std::optional<jvalue> java = to_java(env, refs, arg);
        if (!java)
            return std::nullopt;
        javaArgs.push_back(*java);
    }
    return invoke(env, refs, cls, methodId, signature->result, javaArgs.data());
}

}  // namespace engine
