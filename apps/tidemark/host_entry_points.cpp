/*
 * Calls the bridge's setters and reports by name, with arguments given as text.
 * call_host_entry_point finds the name in kEntryPoints, checks the argument count and runs that
 * row's function, which converts the texts and passes them on. Each function converts everything
 * it needs before it calls the bridge, so an unreadable argument means that no call is made. The
 * result is empty on success and otherwise a message saying what was expected.
 */
#include "host_entry_points.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "bridge/host_setters.h"
#include "bridge/promotion_entry_points.h"

namespace tidemark {
namespace {

using Arguments = std::vector<std::string>;

constexpr int kHexBase = 16;
constexpr std::size_t kDigitsPerByte = 2;

std::optional<int> parse_int(const std::string& text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters are refused, so "12a" gives nullopt and not 12. A leading minus is
    // accepted, a leading plus is not.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Takes two digits a byte, in either case: "6701" gives 0x67 and 0x01. An odd length fails, but an
// empty text gives an empty vector, which counts as success.
std::optional<std::vector<char>> parse_hex(const std::string& text)
{
    if (text.size() % kDigitsPerByte != 0)
        return std::nullopt;
    std::vector<char> bytes;
    for (std::size_t i = 0; i < text.size(); i += kDigitsPerByte) {
        std::uint8_t byte = 0;
        const char* first = text.data() + i;
        const auto [end, error] = std::from_chars(first, first + kDigitsPerByte, byte, kHexBase);
        // The end check catches a pair such as "6g", where from_chars succeeds after one digit.
        if (error != std::errc() || end != first + kDigitsPerByte)
            return std::nullopt;
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

// The integers of `args`, or nullopt if any is not one.
std::optional<std::vector<int>> parse_ints(std::span<const std::string> args)
{
    std::vector<int> numbers;
    for (const std::string& arg : args) {
        const std::optional<int> number = parse_int(arg);
        if (!number)
            return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

// The span points into text's own storage, so the string must outlive its use.
std::span<const char> text_bytes(const std::string& text)
{
    return {text.data(), text.size()};
}

bool country_language_version(const Arguments& args)
{
    setCountryLangVername(text_bytes(args[0]), text_bytes(args[1]), text_bytes(args[2]));
    return true;
}

bool sign_in_message(const Arguments& args)
{
    const std::optional<std::vector<char>> bytes = parse_hex(args[0]);
    if (bytes)
        setMultiPlayMessage(bytes->data(), static_cast<int>(bytes->size()));
    return bytes.has_value();
}

bool reward_ad_loaded(const Arguments&)
{
    setRewardAdLoaded();
    return true;
}

bool reward_ad_undo(const Arguments& args)
{
    const std::optional<int> count = parse_int(args[0]);
    if (count)
        setRewardAdUndo(*count);
    return count.has_value();
}

bool achievement(const Arguments& args)
{
    const std::optional<int> index = parse_int(args[0]);
    if (index)
        setAchievement(*index);
    return index.has_value();
}

bool saved_data(const Arguments& args)
{
    // first(5) needs at least five elements; the count check in call_host_entry_point ensures six
    // before this runs.
    const std::optional<std::vector<int>> numbers = parse_ints(std::span(args).first(5));
    const std::optional<std::vector<char>> block = parse_hex(args[5]);
    if (!numbers || !block)
        return false;
    const std::vector<int>& n = *numbers;
    setSavedData(n[0], n[1], n[2], n[3], n[4], block->data(), static_cast<int>(block->size()));
    return true;
}

// The cross-promotion class's report: five texts and two integers.
bool more_set(const Arguments& args)
{
    const std::optional<int> screen = parse_int(args[5]);
    const std::optional<int> noAuto = parse_int(args[6]);
    if (!screen || !noAuto)
        return false;
    reportMoreSet({args[0], args[1], args[2], args[3], args[4], *screen, *noAuto});
    return true;
}

bool install_package(const Arguments& args)
{
    reportInstallPackage(args[0]);
    return true;
}

struct EntryPoint {
    std::string_view name;
    std::size_t argumentCount;
    std::string_view usage;
    bool (*call)(const Arguments&);  // false when an argument cannot be read
};

// The functions index args without checking, so a row's argumentCount must cover the highest index
// its function reads. The array size has to grow with a new row.
constexpr std::array<EntryPoint, 8> kEntryPoints{{
    {"setCountryLangVername", 3, "COUNTRY LANGUAGE VERSION", country_language_version},
    {"setGooPlayMessage", 1, "HEXBYTES", sign_in_message},
    {"setRewardAdLoaded", 0, "", reward_ad_loaded},
    {"setRewardAdUndo", 1, "COUNT", reward_ad_undo},
    {"setAchievement", 1, "INDEX", achievement},
    {"setSavedData", 6, "WINS LOSSES DRAWS SCORE UNDO HEXBLOCK", saved_data},
    {"NativeMoreSet", 7, "IDKIND IMGTYPE COUNTRY PACKAGE EXTRA SCREEN NOAUTO", more_set},
    {"NativeInstallPackage", 1, "PACKAGE", install_package},
}};

}  // namespace

std::string call_host_entry_point(std::string_view name, const std::vector<std::string>& args)
{
    for (const EntryPoint& entry : kEntryPoints) {
        if (entry.name != name)
            continue;
        // The count is compared first, and && keeps the function from running on too few
        // arguments.
        if (args.size() == entry.argumentCount && entry.call(args))
            return {};
        // A wrong count and an unreadable argument get the same answer. The space is left out when
        // usage is empty, so the line doesn't end in a blank.
        return "usage: host " + std::string(name) + (entry.usage.empty() ? "" : " ") + std::string(entry.usage);
    }
    return "unknown host entry point '" + std::string(name) + "'";
}

}  // namespace tidemark
