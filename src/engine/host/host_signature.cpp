#include "engine/host/host_signature.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace engine {
namespace {

struct TypeCode {
    std::string_view code;
    HostType type;
};

constexpr std::array<TypeCode, 3> kArgumentCodes{{
    {"I", HostType::Int},
    {"Ljava/lang/String;", HostType::String},
    {"[B", HostType::Bytes},
}};
constexpr std::string_view kVoidCode = "V";

// Takes one argument type off the front of `rest`.
std::optional<HostType> take_argument_type(std::string_view& rest)
{
    // No code is a prefix of another, so the order of the table does not matter. On failure `rest`
    // is left as it was.
    for (const TypeCode& code : kArgumentCodes) {
        if (rest.starts_with(code.code)) {
            rest.remove_prefix(code.code.size());
            return code.type;
        }
    }
    return std::nullopt;
}

std::optional<HostType> result_type(std::string_view code)
{
    if (code == kVoidCode)
        return HostType::Void;
    std::string_view rest = code;
    const std::optional<HostType> type = take_argument_type(rest);
    // The whole text must be one type: "II" leaves an "I" behind and is refused.
    return rest.empty() ? type : std::nullopt;
}

std::string hex_bytes(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // Two hex digits and the terminating zero that snprintf writes.
        std::array<char, 3> digits{};
        std::snprintf(digits.data(), digits.size(), "%02x", byte);
        text += digits.data();
    }
    return text;
}

struct ValueText {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int32_t number) const { return std::to_string(number); }
    std::string operator()(const std::string& text) const { return text; }
    std::string operator()(const std::vector<std::uint8_t>& bytes) const { return hex_bytes(bytes); }
};

}  // namespace

std::optional<HostSignature> parse_host_signature(std::string_view signature)
{
    if (!signature.starts_with('('))
        return std::nullopt;
    std::string_view rest = signature.substr(1);
    HostSignature parsed;
    // For "(I[B)V" the loop takes "I", then "[B", and stops at ")", leaving "V" for the result.
    while (!rest.empty() && rest.front() != ')') {
        const std::optional<HostType> type = take_argument_type(rest);
        if (!type)
            return std::nullopt;
        parsed.arguments.push_back(*type);
    }
    // The text ran out before a closing parenthesis.
    if (rest.empty())
        return std::nullopt;
    const std::optional<HostType> result = result_type(rest.substr(1));
    if (!result)
        return std::nullopt;
    parsed.result = *result;
    return parsed;
}

bool holds_type(const HostValue& value, HostType type)
{
    switch (type) {
    case HostType::Void:
        return std::holds_alternative<std::monostate>(value);
    case HostType::Int:
        return std::holds_alternative<std::int32_t>(value);
    case HostType::String:
        return std::holds_alternative<std::string>(value);
    case HostType::Bytes:
        return std::holds_alternative<std::vector<std::uint8_t>>(value);
    }
    // Reached only by a value outside the enumerators.
    return false;
}

bool arguments_fit(const HostSignature& signature, std::span<const HostValue> args)
{
    return std::equal(signature.arguments.begin(), signature.arguments.end(), args.begin(), args.end(),
                      [](HostType type, const HostValue& value) { return holds_type(value, type); });
}

HostValue default_value(HostType type)
{
    switch (type) {
    case HostType::Void:
        return std::monostate{};
    case HostType::Int:
        return std::int32_t{0};
    case HostType::String:
        return std::string();
    case HostType::Bytes:
        return std::vector<std::uint8_t>();
    }
    return std::monostate{};
}

std::string describe_host_call(std::string_view method, std::span<const HostValue> args)
{
    std::string text(method);
    for (const HostValue& arg : args) {
        // The space goes before each value, so a call without arguments is the bare method name.
        text += ' ';
        text += std::visit(ValueText{}, arg);
    }
    return text;
}

}  // namespace engine
