// The background worker runs on a thread of its own; its lock guards only
// the queue of waiting jobs.

#include "engine/services/background_work.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/core/main_thread.h"

namespace engine {
namespace {

// Jobs count here too, alongside work announced directly through begin_background_work().
std::atomic<int> g_nWorkInProgress = 0;
std::atomic<int> g_nJobsInFlight = 0;

class BackgroundWorker {
public:
    BackgroundWorker() : m_Thread([this] { run(); }) {}
    ~BackgroundWorker()
    {
        {
            const std::lock_guard lock(m_Mutex);
            m_bStopping = true;
        }
        m_Wakeup.notify_all();
        // Waits for a job already running to finish.
        m_Thread.join();
    }
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    void add(std::function<MainThreadTask()> job)
    {
        {
            const std::lock_guard lock(m_Mutex);
            m_Jobs.push_back(std::move(job));
        }
        m_Wakeup.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            std::unique_lock lock(m_Mutex);
            m_Wakeup.wait(lock, [this] { return m_bStopping || !m_Jobs.empty(); });
            // Tested before the queue is looked at, so jobs still waiting are dropped.
            if (m_bStopping)
                return;
            std::function<MainThreadTask()> job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
            lock.unlock();
            // The job itself runs here, on the worker thread with the lock released, while the
            // capture is built; only the task it returned travels to the main thread.
            post_to_main_thread([task = job()] {
                if (task)
                    task();
                // Lowered after the task, so work the task begins is counted before this job's
                // share ends.
                --g_nJobsInFlight;
                end_background_work();
            });
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wakeup;
    std::deque<std::function<MainThreadTask()>> m_Jobs;
    bool m_bStopping = false;
    // Declared last: the thread starts using the other members at once, so they must exist first.
    std::thread m_Thread;
};

}  // namespace

void begin_background_work()
{
    ++g_nWorkInProgress;
}

void end_background_work()
{
    int current = g_nWorkInProgress.load();
    // A failed exchange reloads current. If two threads end at count 1, one stores 0 and the other
    // rereads 0 and stops.
    while (current > 0 && !g_nWorkInProgress.compare_exchange_weak(current, current - 1)) {
    }
}

int background_work_in_progress()
{
    return g_nWorkInProgress.load();
}

void run_in_background(std::function<MainThreadTask()> job)
{
    static BackgroundWorker worker;
    // Counted before queuing, since the job could otherwise finish first and its end be ignored at
    // 0, leaving the count stuck at 1.
    ++g_nJobsInFlight;
    begin_background_work();
    worker.add(std::move(job));
}

int background_jobs_in_flight()
{
    return g_nJobsInFlight.load();
}

}  // namespace engine
