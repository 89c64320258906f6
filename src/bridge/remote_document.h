#pragma once

#include <json/value.h>

#include "engine/services/http.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The maker's small JSON documents (policy version, cross-promotion
// catalogue) read defensively: anything of an unexpected type reads as the
// default, so no document can throw or index out of range.

// The object `text` holds, parsed with comments allowed; nullopt when it is
// not JSON or not an object.
std::optional<Json::Value> parseJsonObject(std::string_view text);

// `key` of `object` as an int; `defaultValue` when absent, not an integer or
// outside the int range.
int jsonInt(const Json::Value& object, const char* key, int defaultValue);
// `key` of `object` as a text; `defaultValue` when absent or not a text.
std::string jsonText(const Json::Value& object, const char* key, std::string_view defaultValue);
// `key` of `object` when it is an object; an empty object otherwise.
Json::Value jsonObject(const Json::Value& object, const char* key);

// Codes and identifiers from outside (countries, languages, app identifiers,
// the documents' words) compare without regard to ASCII letter case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Requests of the managers that fetch these documents

// Asks for `url` and hands a successful answer to `onAnswer` only
// while `generation` still reads as it did when asked: the asker counts up
// its generation whenever it is closed or starts over, which drops the
// answers to its earlier requests.
void getWhileCurrent(const std::string& url, const std::uint64_t& generation,
                     std::function<void(const engine::HttpResponse& answer)> onAnswer);
// "https://" + host + path, or nullopt for an empty host: no request goes to
// a host that was never set.
std::optional<std::string> remoteUrl(const std::string& host, std::string_view path);
