/*
 * Keeps one mutex-guarded queue that posting threads append to and the draining thread empties in
 * a single swap, so tasks run in posting order and new arrivals form the next batch.
 */
#include "engine/core/main_thread.h"

#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

std::mutex g_taskMutex;
std::vector<std::function<void()>> g_vTasks;

}  // namespace

void post_to_main_thread(std::function<void()> task)
{
    if (!task)
        return;
    std::lock_guard lock(g_taskMutex);
    g_vTasks.push_back(std::move(task));
}

bool offer_to_main_thread(std::function<void()> task)
{
    if (!task)
        return false;
    std::lock_guard lock(g_taskMutex);
    if (g_vTasks.size() >= kMaxPendingMainThreadTasks)
        return false;
    g_vTasks.push_back(std::move(task));
    return true;
}

int drain_main_thread_tasks()
{
    std::vector<std::function<void()>> vReady;
    {
        std::lock_guard lock(g_taskMutex);
        vReady.swap(g_vTasks);
    }
    // The lock is already released, so a task can post more work without deadlocking.
    for (auto& task : vReady)
        task();
    return static_cast<int>(vReady.size());
}

}  // namespace engine
