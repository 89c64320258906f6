// The computer opponent's threads: root moves shared out, results kept in list order.

#include "chess/search_pool.h"

#include <algorithm>


using namespace chess;

namespace {

int default_thread_count()
{
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // thread.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMaxSearchThreads);
}

}  // namespace

MChess::MChess() { set_search_threads(default_thread_count()); }

MChess::~MChess() = default;

// A helper plays on its own board but reads the owner's stop flag, so one stop request reaches
// every helper. It starts no pool, which keeps building helpers from recursing.
MChess::MChess(HelperTag, const MChess& owner, MStone (*board)[kBoardSize])
    : m_pBoard(board), m_pStopSearch(&owner.m_bStopSearch)
{
}

void MChess::set_search_threads(int count)
{
    // Joins the old threads before the new pool starts its own; assignment alone would build the
    // new pool while the old one still ran.
    m_pSearchPool.reset();
    m_pSearchPool = std::make_unique<SearchPool>(*this, std::clamp(count, 1, kMaxSearchThreads));
}

int MChess::search_threads() const { return m_pSearchPool->thread_count(); }

MChess::SearchPool::SearchPool(const MChess& owner, int threadCount)
{
    for (int i = 0; i < threadCount; ++i)
        m_helpers.push_back(std::make_unique<Helper>(owner));
    // Helper 0 belongs to the thread that calls search(), so a count of 4 starts three threads.
    // All helpers exist before the first thread reads m_helpers.
    for (int i = 1; i < threadCount; ++i)
        m_threads.emplace_back([this, i] { run_thread(*m_helpers[i]); });
}

MChess::SearchPool::~SearchPool()
{
    {
        // Set under the mutex so that a thread about to sleep on m_wake cannot miss it.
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
        m_nNextRoot = 0;
        m_nReplyKiller[0] = m_nReplyKiller[1] = -1;
        std::fill(m_roots, m_roots + m_nCount, RootWork{});
        // Every pool thread counts as busy from the start and signs off once per search, even if
        // it finds no work left.
        m_nThreadsBusy = static_cast<int>(m_threads.size());
        ++m_nSearchNumber;
    }
    m_wake.notify_all();
    Helper& first = *m_helpers[0];
    first.m_nEntered = -1;
    std::unique_lock lock(m_mutex);
    take_work(first, lock);
    // The threads read the owner and the move list through pointers, so the caller may not go on
    // until the last one is done.
    m_finished.wait(lock, [this] { return m_nThreadsBusy == 0; });
}

MChess::RootEntry MChess::SearchPool::enter(Helper& helper, int index)
{
    leave(helper);
    helper.m_nEntered = index;
    const RootEntry entry = helper.m_engine.enter_root_move(m_pMoves[index], m_nLevel, m_nReplyKiller, nullptr);
    // Published so that other helpers enter this root move with the same order, and a reply index
    // means the same reply to all.
    std::copy(helper.m_engine.m_cReplyOrder, helper.m_engine.m_cReplyOrder + entry.m_nReplyCount, m_roots[index].m_cReplyOrder);
    return entry;
}

void MChess::SearchPool::leave(Helper& helper)
{
    if (helper.m_nEntered < 0)
        return;
    const RootEntry& entered = m_roots[helper.m_nEntered].m_entry;
    if (entered.m_eKind != RootKind::kSkipped)
        helper.m_engine.leave_root_move(m_pMoves[helper.m_nEntered]);
    helper.m_nEntered = -1;
}

// Called and left with the lock held; it is released only while an engine searches or changes root
// moves.
void MChess::SearchPool::take_work(Helper& helper, std::unique_lock<std::mutex>& lock)
{
    MChess& engine = helper.m_engine;
    while (!engine.search_stopped()) {
        // Root moves whose work is all handed out are passed over for good.
        while (m_nNextRoot < m_nCount) {
            const RootWork& root = m_roots[m_nNextRoot];
            const bool handedOut = root.m_bOpened
                && (root.m_bFinished || root.m_entry.m_eKind != RootKind::kReplies
                    || root.m_nNextReply >= root.m_entry.m_nReplyCount);
            if (!handedOut)
                break;
            ++m_nNextRoot;
        }
        if (m_nNextRoot >= m_nCount)
            break;
        const int index = m_nNextRoot;
        RootWork& root = m_roots[index];
        // Once opened, a root move searched whole counts as handed out, so other threads pass on
        // to the next one while it runs.
        if (!root.m_bOpened) {
            // Opening a root move takes microseconds: done under the lock, so
            // the others see at once how its work is shared.
            root.m_entry = enter(helper, index);
            root.m_nValue = root.m_entry.m_nValue;
            root.m_bOpened = true;
            if (root.m_entry.m_eKind != RootKind::kWhole) {
                root.m_bFinished = root.m_entry.m_eKind != RootKind::kReplies;
                continue;
            }
            const int bound = m_pOwner->root_bound(m_roots, index);
            lock.unlock();
            bool bFinal = false;
            const int value = engine.search_whole_root(bound, bFinal);
            lock.lock();
            root.m_nValue = value;
            root.m_bFinal = bFinal;
            root.m_bFinished = true;
            m_progress.notify_all();
            continue;
        }
        // The first reply sets the bound the others are searched under: the
        // rest wait for it rather than search under no bound at all.
        if (root.m_nNextReply == 1 && root.m_nRepliesDone == 0 && !root.m_bFinished) {
            m_progress.wait(lock);
            continue;
        }
        // Claimed under the lock, so no two threads search the same reply.
        const int reply = root.m_nNextReply++;
        const int rootBound = m_pOwner->root_bound(m_roots, index);
        const int replyBound = m_pOwner->reply_bound(root);
        const bool entered = helper.m_nEntered == index;
        lock.unlock();
        if (!entered) {
            leave(helper);
            helper.m_nEntered = index;
            static constexpr std::int32_t kNoKillers[2] = {-1, -1};
            // The order was fixed when the root move was opened, so it can be read without the
            // lock. The shared killers change under the lock and are not passed here.
            engine.enter_root_move(m_pMoves[index], m_nLevel, kNoKillers, root.m_cReplyOrder);
        }
        const int value = engine.search_reply(reply, rootBound, replyBound);
        const int code = engine.quiet_reply_code(reply);
        lock.lock();
        if (m_pOwner->note_reply(root, value, rootBound) && code >= 0)
            push_killer(m_nReplyKiller, code);
        m_progress.notify_all();
    }
    leave(helper);
}

void MChess::SearchPool::run_thread(Helper& helper)
{
    std::uint32_t seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Comparing search numbers lets a thread that was not yet waiting at the notify still join
        // the search.
        m_wake.wait(lock, [&] { return m_bQuit || m_nSearchNumber != seen; });
        if (m_bQuit)
            return;
        seen = m_nSearchNumber;
        lock.unlock();
        // Copied without the lock, so the owner's position must not change while a search runs.
        helper.m_engine.copy_position(*m_pOwner);
        helper.m_nEntered = -1;
        lock.lock();
        take_work(helper, lock);
        if (--m_nThreadsBusy == 0)
            m_finished.notify_all();
    }
}
