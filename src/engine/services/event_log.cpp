/*
 * Passes event lines and warnings to one replaceable listener. The listener and its mutex live in
 * a single shared object, and the lock is held while the listener runs, so once set_event_sink()
 * returns the old listener is no longer running.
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
    // The copy supplies the terminating null that "%s" needs and a string_view may lack.
    const std::string line(text);
    EventLog& log = event_log();
    const std::lock_guard lock(log.mutex);
    if (log.sink)
        log.sink("warning " + line);
    else
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s", line.c_str());
}

}  // namespace engine
