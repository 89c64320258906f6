/*
 * Reads JSON members with a default for whatever is absent or of the wrong type, and compares
 * texts without regard to case. It also builds HTTPS addresses and filters the answers to requests
 * by a generation counter.
 */
#include "bridge/remote_document.h"

#include <json/reader.h>

#include <algorithm>
#include <cctype>
#include <memory>

std::optional<Json::Value> parseJsonObject(std::string_view text)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    try {
        // Valid JSON whose root is an array or a number is refused as well.
        if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject())
            return std::nullopt;
    } catch (const Json::Exception&) {
        // The reader throws instead of failing on nesting deeper than it goes.
        return std::nullopt;
    }
    return root;
}

int jsonInt(const Json::Value& object, const char* key, int defaultValue)
{
    // Looking up a key in a value such as a text or a number would throw, so the type is tested
    // first. A missing key yields a null value, which fails the isInt test below.
    if (!object.isObject())
        return defaultValue;
    const Json::Value& value = object[key];
    return value.isInt() ? value.asInt() : defaultValue;
}

std::string jsonText(const Json::Value& object, const char* key, std::string_view defaultValue)
{
    if (!object.isObject())
        return std::string(defaultValue);
    const Json::Value& value = object[key];
    return value.isString() ? value.asString() : std::string(defaultValue);
}

Json::Value jsonObject(const Json::Value& object, const char* key)
{
    if (!object.isObject() || !object[key].isObject())
        return Json::Value(Json::objectValue);
    return object[key];
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Passing both ends makes texts of different length unequal. The casts matter because tolower
    // is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

void getWhileCurrent(const std::string& url, const std::uint64_t& generation,
                     std::function<void(const engine::HttpResponse& answer)> onAnswer)
{
    // The counter is captured twice: by reference for its current value and by copy for its value
    // now. Asked at 3 and since raised to 4, the answer is dropped. The referenced counter must
    // therefore outlive the request. A failed request is dropped too, without onAnswer being told.
    engine::http().get(url, [&generation, nAskedIn = generation, onAnswer = std::move(onAnswer)](
                                const engine::HttpResponse& response) {
        if (nAskedIn == generation && response.succeeded)
            onAnswer(response);
    });
}

std::optional<std::string> remoteUrl(const std::string& host, std::string_view path)
{
    if (host.empty())
        return std::nullopt;
    // No separator is added, so the path must bring its own leading slash.
    return "https://" + host + std::string(path);
}
