#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

// The persistent key-value store behind the game's consent and policy state.
// Values live in memory; flush() writes them all to one file in one step.
// Used from the main thread only.
namespace engine {

class Settings {
public:
    // A store kept in memory only: flush() has nowhere to write and fails.
    Settings() = default;
    // A store backed by `filePath`. A missing or damaged file reads as empty,
    // so every key gives its default until it is written.
    explicit Settings(std::string filePath);

    // Reading: a key that is absent, or holds another type, gives the default.
    bool get_bool(std::string_view key, bool defaultValue) const;
    int get_int(std::string_view key, int defaultValue) const;
    std::string get_string(std::string_view key, std::string_view defaultValue) const;

    // Writing: visible at once to readers, on disk after flush().
    void set_bool(std::string_view key, bool value);
    void set_int(std::string_view key, int value);
    void set_string(std::string_view key, std::string_view value);

    // Writes every value to the file atomically. Returns false, and leaves the
    // file as it was, when it cannot be written.
    bool flush();

    const std::string& file_path() const { return m_strFilePath; }

    // One stored value; its type is the type it was written with.
    using Value = std::variant<bool, int, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

private:
    template <typename T>
    T get(std::string_view key, T defaultValue) const;

    std::string m_strFilePath;
    Values m_Values;
};

// The name of the settings file inside the writable directory.
inline constexpr std::string_view kSettingsFileName = "settings.json";

// The process-wide store. Until one is installed it is kept in memory only.
Settings& settings();
// Installs `store` as the process-wide store and returns the previous one.
std::unique_ptr<Settings> set_settings(std::unique_ptr<Settings> store);

}  // namespace engine
