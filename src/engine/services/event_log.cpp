/*
 * Passes lines of text to one process-wide sink, with the platform's log as fallback for warnings.
 * Sink and mutex live together in a function-local static, and the sink is called with that mutex
 * held. RateLimitedWarning keeps its own lock and count, and writes through log_warning.
 */
#include "engine/services/event_log.h"

#include <SDL_log.h>

#include <mutex>
#include <string>
#include <utility>

namespace engine {
namespace {

struct EventLog {
    std::mutex mutex;
    EventSink sink;
};

EventLog& event_log()
{
    static EventLog log;
    return log;
}

}  // namespace

void set_event_sink(EventSink sink)
{
    EventLog& log = event_log();
    const std::lock_guard lock(log.mutex);
    log.sink = std::move(sink);
}

void log_event(std::string_view line)
{
    EventLog& log = event_log();
    const std::lock_guard lock(log.mutex);
    if (log.sink)
        log.sink(line);
}

void log_warning(std::string_view text)
{
    // The copy supplies the terminating null that %s needs and a string_view may lack.
    const std::string line(text);
    EventLog& log = event_log();
    const std::lock_guard lock(log.mutex);
    if (log.sink)
        log.sink("warning " + line);
    else
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", line.c_str());
}

RateLimitedWarning::RateLimitedWarning(std::chrono::milliseconds interval, Clock now)
    : m_Interval(interval), m_Now(std::move(now))
{
}

void RateLimitedWarning::warn(std::string_view text)
{
    std::uint64_t nHeldBack = 0;
    {
        const std::lock_guard lock(m_Mutex);
        const auto now = m_Now();
        // The first warning passes, as nothing is stored yet. With a 1000 ms interval, warnings at
        // 0, 300 and 1000 write, count, then write "(1 more...)".
        if (m_LastWritten && now - *m_LastWritten < m_Interval) {
            ++m_nHeldBack;
            return;
        }
        m_LastWritten = now;
        nHeldBack = std::exchange(m_nHeldBack, 0);
    }
    if (nHeldBack == 0)
        log_warning(text);
    else
        log_warning(std::string(text) + " (" + std::to_string(nHeldBack) + " more since the last warning)");
}

}  // namespace engine
