// The computer opponent's threads: root moves shared out, results kept in list order.

#include "chess/search_pool.h"

#include <algorithm>


using namespace chess;

namespace {

int default_thread_count()
{
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMaxSearchThreads);
}

}  // namespace

MChess::MChess() { set_search_threads(default_thread_count()); }

MChess::~MChess() = default;

MChess::MChess(HelperTag, const MChess& owner, MStone (*board)[kBoardSize])
    : m_pBoard(board), m_pStopSearch(&owner.m_bStopSearch)
{
}

void MChess::set_search_threads(int count)
{
    m_pSearchPool.reset();
    m_pSearchPool = std::make_unique<SearchPool>(*this, std::clamp(count, 1, kMaxSearchThreads));
}

int MChess::search_threads() const { return m_pSearchPool->thread_count(); }

MChess::SearchPool::SearchPool(const MChess& owner, int threadCount)
{
    for (int i = 0; i < threadCount; ++i)
        m_helpers.push_back(std::make_unique<Helper>(owner));
    for (int i = 1; i < threadCount; ++i)
        m_threads.emplace_back([this, i] { run_thread(*m_helpers[i]); });
}

MChess::SearchPool::~SearchPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void MChess::SearchPool::search(const MChess& owner, const MMove* moves, int count, int level)
{
    {
        std::lock_guard lock(m_mutex);
        m_pOwner = &owner;
        m_pMoves = moves;
        m_nCount = std::clamp(count, 0, kMaxListMoves);
        m_nLevel = level;
        m_nNext = 0;
        std::fill(m_bDone, m_bDone + m_nCount, false);
        m_nThreadsBusy = static_cast<int>(m_threads.size());
        ++m_nSearchNumber;
    }
    m_wake.notify_all();
    take_moves(first_engine());
    std::unique_lock lock(m_mutex);
    m_finished.wait(lock, [this] { return m_nThreadsBusy == 0; });
}

void MChess::SearchPool::take_moves(MChess& engine)
{
    std::unique_lock lock(m_mutex);
    while (m_nNext < m_nCount && !engine.search_stopped()) {
        const int index = m_nNext++;
        const int bound = m_pOwner->root_bound(m_results, m_bDone, index);
        const MMove move = m_pMoves[index];
        lock.unlock();
        const RootResult result = engine.search_root_move(move, m_nLevel, bound);
        lock.lock();
        m_results[index] = result;
        m_bDone[index] = true;
    }
}

void MChess::SearchPool::run_thread(Helper& helper)
{
    std::uint32_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_bQuit || m_nSearchNumber != seen; });
        if (m_bQuit)
            return;
        seen = m_nSearchNumber;
        lock.unlock();
        helper.m_engine.copy_position(*m_pOwner);
        take_moves(helper.m_engine);
        lock.lock();
        if (--m_nThreadsBusy == 0)
            m_finished.notify_all();
    }
}
