/*
 * Builds one log record as a line of key=value text. format_log_line() writes the time, level and
 * event, then the fields in the order given. The event and the field values pass through
 * append_value(), which quotes and escapes where needed; keys are written as they are, so callers
 * must pass plain ones. No state is kept between calls.
 */
#include "rooms/log_line.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace rooms {
namespace {

// Indexed by the value of LogLevel, so the order must follow the enum.
constexpr std::array<std::string_view, 3> kLevelNames{"info", "warning", "error"};

std::string timestamp(std::chrono::system_clock::time_point when)
{
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm utc{};
    // Fills the caller's own struct, where gmtime would share one between threads.
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

bool needs_quotes(std::string_view value)
{
    // An empty value is written as "", so the key still has a visible value.
    if (value.empty())
        return true;
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
    // would count as control characters.
    for (const char c : value)
        if (c == ' ' || c == '"' || c == '=' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

void append_value(std::string& out, std::string_view value)
{
    if (!needs_quotes(value)) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char escaped[8];
            // A tab becomes \x09: four characters and the terminator, which fit in the buffer.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

}  // namespace

std::string format_log_line(std::chrono::system_clock::time_point when, LogLevel level, std::string_view event,
                            std::initializer_list<LogField> fields)
{
    std::string line = "ts=" + timestamp(when);
    line.append(" level=").append(kLevelNames.at(static_cast<std::size_t>(level)));
    line.append(" event=");
    append_value(line, event);
    for (const LogField& field : fields) {
        line.append(" ").append(field.key).append("=");
        append_value(line, field.value);
    }
    return line;
}

}  // namespace rooms
