#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

// Operator log lines: a UTC timestamp, a level and key=value fields, e.g.
// "ts=2027-01-03T10:30:00.125Z level=info event=join player=3 room=table".
namespace rooms {

enum class LogLevel { kInfo, kWarning, kError };

struct LogField {
    std::string_view key;
    std::string value;
};

// Where a component sends its log events, formatted or not as the receiver likes.
using LogEvent = std::function<void(LogLevel level, std::string_view event, std::initializer_list<LogField> fields)>;

// A value with a space, a quote, an equals sign or a control character is
// quoted, with quotes, backslashes and line breaks escaped, so one line is
// always one record.
std::string format_log_line(std::chrono::system_clock::time_point when, LogLevel level, std::string_view event,
                            std::initializer_list<LogField> fields);

}  // namespace rooms
