/*
 * Counts background jobs in one atomic number shared by the threads.
 */
#include "engine/services/background_work.h"

#include <atomic>

namespace engine {
namespace {

std::atomic<int> g_nWorkInProgress = 0;

}  // namespace

void begin_background_work()
{
    ++g_nWorkInProgress;
}

void end_background_work()
{
    int current = g_nWorkInProgress.load();
    // Compares and subtracts in one exchange, so racing ends cannot take the count below zero; a
    // failed exchange reloads current.
    while (current > 0 && !g_nWorkInProgress.compare_exchange_weak(current, current - 1)) {
    }
}

int background_work_in_progress()
{
    return g_nWorkInProgress.load();
}

}  // namespace engine
