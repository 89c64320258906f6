#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "chess/mchess.h"

// The threads behind MChess::play_ai. Each thread, the calling one first,
// has an engine of its own on a board of its own. They take the root moves
// in list order and, where the first level below a root move searches
// further, that move's replies one by one, each searched under the best of
// the earlier root moves and of the other replies already done. Everything
// is made when the pool is; a search allocates nothing.
struct MChess::SearchPool {
    SearchPool(const MChess& owner, int threadCount);
    ~SearchPool();
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;

    // The calling thread's engine, where play_ai generates the root moves.
    MChess& first_engine() { return m_helpers[0]->m_engine; }
    int thread_count() const { return static_cast<int>(m_helpers.size()); }

    // Searches moves[0..count) of owner's top side at level on every thread
    // and returns when all are done or the search is stopped.
    void search(const MChess& owner, const MMove* moves, int count, int level);
    const RootWork& root(int index) const { return m_roots[index]; }
    // The levels every thread visited in the last search.
    std::int64_t node_count() const
    {
        std::int64_t nodes = 0;
        for (const auto& helper : m_helpers)
            nodes += helper->m_engine.m_nNodes;
        return nodes;
    }

private:
    struct Helper {
        explicit Helper(const MChess& owner) : m_engine(HelperTag{}, owner, m_board) {}
        MStone m_board[chess::kBoardSize][chess::kBoardSize];
        MChess m_engine;
        // The root move made on m_board, or -1.
        int m_nEntered = -1;
    };

    // One thread's part of a search, until no work is left; called and returns with m_mutex held.
    void take_work(Helper& helper, std::unique_lock<std::mutex>& lock);
    // Makes root move index on the helper's board, taking back the one it had.
    RootEntry enter(Helper& helper, int index);
    void leave(Helper& helper);
    void run_thread(Helper& helper);

    std::vector<std::unique_ptr<Helper>> m_helpers;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    // A reply or root move has been searched.
    std::condition_variable m_progress;
    // Guarded by m_mutex: the search in progress.
    std::uint32_t m_nSearchNumber = 0;
    int m_nThreadsBusy = 0;
    bool m_bQuit = false;
    const MChess* m_pOwner = nullptr;
    const MMove* m_pMoves = nullptr;
    int m_nCount = 0;
    int m_nLevel = 0;
    // The first root move that may still have work to hand out.
    int m_nNextRoot = 0;
    // The two quiet replies that last cut a root move off (MChess::killer_code), or -1.
    std::int32_t m_nReplyKiller[2] = {-1, -1};
    RootWork m_roots[chess::kMaxListMoves];
};
