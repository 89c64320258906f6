#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/host/host_bridge.h"

// The method signatures host calls use, in JNI notation: "I" an int,
// "Ljava/lang/String;" a text, "[B" bytes, and "V" no result.
namespace engine {

enum class HostType { Void, Int, String, Bytes };

struct HostSignature {
    std::vector<HostType> arguments;
    HostType result = HostType::Void;
};

// Parses "(ILjava/lang/String;)V" and the like; nullopt for anything else,
// including types host calls never use.
std::optional<HostSignature> parse_host_signature(std::string_view signature);

bool holds_type(const HostValue& value, HostType type);
// True when `args` are exactly the arguments `signature` asks for.
bool arguments_fit(const HostSignature& signature, std::span<const HostValue> args);
// What a host method with this result type answers when it has nothing to say.
HostValue default_value(HostType type);

// "doWikipedia 3", "doToastMessage some text", bytes in hex ("0a00ff"): the
// host event line's text after "host ".
std::string describe_host_call(std::string_view method, std::span<const HostValue> args);

}  // namespace engine
