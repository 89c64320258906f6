#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>

// One line per observable event ("screen MenuScene", "sound snd/03_check.ogg",
// "http GET URL 200"), for the desktop program's --log and for scripted runs.
// Screens and services report here; nobody listens by default.
namespace engine {

using EventSink = std::function<void(std::string_view line)>;

// Installs the listener (an empty one silences the log). Safe from any thread.
// The listener runs under the log's lock: it must not log itself.
void set_event_sink(EventSink sink);
// Hands one line to the listener, if any. Safe from any thread; lines from
// different threads never interleave.
void log_event(std::string_view line);
// A fault the program rides out that a developer should hear of (a host
// method missing, a report refused): "warning TEXT" to the listener, or to
// the platform's log (standard error; logcat on a phone) when none listens.
void log_warning(std::string_view text);

// A warning that a flood of events from many threads may raise: written at
// most once per interval, the next one saying how many were held back
// meanwhile. Safe from any thread.
class RateLimitedWarning {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit RateLimitedWarning(std::chrono::milliseconds interval, Clock now = std::chrono::steady_clock::now);

    // log_warning(text) unless a warning was written less than the interval
    // ago; then only counted.
    void warn(std::string_view text);

private:
    const std::chrono::milliseconds m_Interval;
    const Clock m_Now;
    std::mutex m_Mutex;
    std::optional<std::chrono::steady_clock::time_point> m_LastWritten;
    std::uint64_t m_nHeldBack = 0;
};

}  // namespace engine
