#include "engine/services/settings.h"

#include <json/reader.h>
#include <json/writer.h>

#include <utility>

#include "engine/services/event_log.h"
#include "engine/services/files.h"

namespace engine {
namespace {

// Keeps the members of a stored JSON object that have one of our types;
// anything else in a damaged or foreign file is dropped.
Settings::Values values_from_json(const Json::Value& root)
{
    Settings::Values values;
    for (const std::string& key : root.getMemberNames()) {
        const Json::Value& value = root[key];
        // The order is free, as a value passes one test at most. isInt() goes by value and range:
        // 3.0 loads as the int 3, while 2.5 and 3000000000 are dropped. A dropped member also
        // leaves the file at the next flush(), which writes only this map.
        if (value.isBool())
            values.emplace(key, value.asBool());
        else if (value.isInt())
            values.emplace(key, value.asInt());
        else if (value.isString())
            values.emplace(key, value.asString());
    }
    return values;
}

Json::Value json_from_values(const Settings::Values& values)
{
    Json::Value root(Json::objectValue);
    for (const auto& entry : values) {
        // Named, not bound: clang 14 cannot capture a structured binding.
        const std::string& key = entry.first;
        std::visit([&root, &key](const auto& stored) { root[key] = stored; }, entry.second);
    }
    return root;
}

// A missing file, or one that does not hold a JSON object, reads as empty.
Settings::Values load_values(const std::string& filePath)
{
    const std::optional<std::string> text = read_file(filePath);
    if (!text)
        return {};
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    try {
        if (!reader->parse(text->data(), text->data() + text->size(), &root, &errors) || !root.isObject())
            return {};
    } catch (const Json::Exception&) {
        // The reader throws instead of failing on nesting deeper than it goes.
        return {};
    }
    return values_from_json(root);
}

std::unique_ptr<Settings>& installed_settings()
{
    static std::unique_ptr<Settings> store = std::make_unique<Settings>();
    return store;
}

}  // namespace

// m_strFilePath must stay declared before m_Values: members initialise in declaration order, and
// the load reads the path.
Settings::Settings(std::string filePath)
    : m_strFilePath(std::move(filePath)), m_Values(load_values(m_strFilePath))
{
}

template <typename T>
T Settings::get(std::string_view key, T defaultValue) const
{
    const auto found = m_Values.find(key);
    if (found == m_Values.end())
        return defaultValue;
    // No conversion between types: an int 1 read through get_bool() gives the default, not true.
    const T* value = std::get_if<T>(&found->second);
    return value ? *value : defaultValue;
}

bool Settings::get_bool(std::string_view key, bool defaultValue) const
{
    return get<bool>(key, defaultValue);
}

int Settings::get_int(std::string_view key, int defaultValue) const
{
    return get<int>(key, defaultValue);
}

std::string Settings::get_string(std::string_view key, std::string_view defaultValue) const
{
    return get<std::string>(key, std::string(defaultValue));
}

void Settings::set_bool(std::string_view key, bool value)
{
    // Replaces the whole variant, so a key that held an int or a string becomes a bool.
    m_Values.insert_or_assign(std::string(key), value);
}

void Settings::set_int(std::string_view key, int value)
{
    m_Values.insert_or_assign(std::string(key), value);
}

void Settings::set_string(std::string_view key, std::string_view value)
{
    m_Values.insert_or_assign(std::string(key), std::string(value));
}

bool Settings::flush()
{
    if (m_strFilePath.empty())
        return false;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    if (write_file_atomically(m_strFilePath, Json::writeString(builder, json_from_values(m_Values)) + "\n"))
        return true;
    // Every value stays in memory, so the next flush writes them all.
    log_warning("could not save " + m_strFilePath + "; kept in memory to be written again");
    return false;
}

Settings& settings()
{
    return *installed_settings();
}

std::unique_ptr<Settings> set_settings(std::unique_ptr<Settings> store)
{
    // Null installs an empty memory-only store, which keeps the dereference in settings() valid.
    if (!store)
        store = std::make_unique<Settings>();
    // References taken from settings() earlier still point to the old store, which now lives only
    // as long as the returned pointer.
    return std::exchange(installed_settings(), std::move(store));
}

}  // namespace engine
