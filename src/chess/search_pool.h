#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "chess/mchess.h"

// The threads behind MChess::play_ai. Each thread, the calling one first,
// has an engine of its own on a board of its own; they take the root moves
// in list order, and each move is searched under the best of the earlier
// moves already done. Everything is made when the pool is; a search
// allocates nothing.
struct MChess::SearchPool {
    SearchPool(const MChess& owner, int threadCount);
    ~SearchPool();
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;

    // The calling thread's engine, where play_ai generates the root moves.
    MChess& first_engine() { return m_helpers[0]->m_engine; }
    int thread_count() const { return static_cast<int>(m_helpers.size()); }

    // Scores moves[0..count) of owner's top side at level on every thread
    // and returns when all are done or the search is stopped.
    void search(const MChess& owner, const MMove* moves, int count, int level);
    const RootResult& result(int index) const { return m_results[index]; }

private:
    struct Helper {
        explicit Helper(const MChess& owner) : m_engine(HelperTag{}, owner, m_board) {}
        MStone m_board[chess::kBoardSize][chess::kBoardSize];
        MChess m_engine;
    };

    // One thread's part of a search: root moves until none is left.
    void take_moves(MChess& engine);
    void run_thread(Helper& helper);

    std::vector<std::unique_ptr<Helper>> m_helpers;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    // Guarded by m_mutex: the search in progress.
    std::uint32_t m_nSearchNumber = 0;
    int m_nThreadsBusy = 0;
    bool m_bQuit = false;
    const MChess* m_pOwner = nullptr;
    const MMove* m_pMoves = nullptr;
    int m_nCount = 0;
    int m_nLevel = 0;
    int m_nNext = 0;
    bool m_bDone[chess::kMaxListMoves] = {};
    RootResult m_results[chess::kMaxListMoves];
};
