#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "chess/mchess.h"

// The threads behind MChess::play_ai. Each thread, the calling one first,
// has an engine of its own on a board of its own.
//
// The first scored root move sets the bound every later one is searched
// under, so all threads work on it first: the computer's answers to each of
// its replies are shared out one by one, a reply at a time (its first reply
// alone is most of the work), or where the answers are leaf levels its
// replies themselves after the first. After it, each thread takes a whole root
// move and searches its replies in order, each under the best bound known
// when it starts; a root move whose replies so far show it cannot beat an
// earlier one is cut off, and the threads still searching its replies give
// them up. A thread with no root move left helps with the replies of the
// others. Everything is made when the pool is and its threads start; a
// search allocates nothing after that.
//
// Threads: the calling thread and thread_count() - 1 pool threads, started
// by the first search that shares; all
// shared state below is guarded by m_mutex.
struct MChess::SearchPool {
    SearchPool(const MChess& owner, int threadCount);
    ~SearchPool();
    SearchPool(const SearchPool&) = delete;
    SearchPool& operator=(const SearchPool&) = delete;

    // The calling thread's engine, where play_ai generates the root moves.
    MChess& first_engine() { return m_helpers[0]->m_engine; }
    int thread_count() const { return static_cast<int>(m_helpers.size()); }

    // Searches moves[0..count) of owner's top side at level, on every thread
    // when bShare, else on the calling one alone, and returns when all are
    // done or the search is stopped.
    void search(const MChess& owner, const MMove* moves, int count, int level, bool bShare);
    const RootWork& root(int index) const { return m_roots[index]; }
    // Whether the last search was of the same root moves one ply shallower
    // than leafPly: its refutations are tried first.
    bool follows_last(const MMove* moves, int count, int leafPly) const;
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
        // The root move made on m_board, or -1; and the reply made on top of it, or -1.
        int m_nEntered = -1;
        int m_nEnteredReply = -1;
        // The root move the helper's current task belongs to, or -1, and whether it is an answer.
        int m_nWorkRoot = -1;
        bool m_bWorkAnswer = false;
    };

    enum class TaskKind : std::uint8_t {
        kDone,    // nothing is left to hand out or to wait for
        kWait,    // others' results decide what comes next
        kWhole,   // search a root move as one piece
        kReply,   // search one reply of a root move
        kAnswer,  // search one answer to the first reply of the first root move
    };
    struct Task {
        TaskKind m_eKind = TaskKind::kDone;
        int m_nRoot = -1;
        int m_nIndex = 0;
        int m_nAlpha = 0;
        int m_nBeta = 0;
    };
    struct Result {
        int m_nValue = 0;
        bool m_bFinal = false;      // kWhole: the human had no reply
        int m_nKillerCode = -1;     // kReply: MChess::quiet_reply_code of the reply
    };

    // One reply of the first scored root move, shared answer by answer.
    // Its level is the computer's: it keeps the best answer, and a reply
    // whose answer reaches the reply bound is cut off with the sentinel.
    struct Split {
        bool m_bActive = false;
        int m_nRoot = -1;
        int m_nReply = -1;
        // Answers handed out and not yet back: the next split waits for them.
        int m_nRunning = 0;
        int m_nCount = 0;
        int m_nNext = 0;
        int m_nDone = 0;
        int m_nRootBound = 0;   // the start of the best: the root's bound
        int m_nReplyBound = 0;  // the other bound, fixed
        int m_nBest = 0;
        bool m_bCut = false;
        int m_nKillerCode = -1;  // of the reply
        std::uint8_t m_cOrder[chess::kMaxListMoves];
    };

    // The pool threads start with the first search that shares.
    void start_threads();
    // One thread's part of a search, until no work is left; called and returns with m_mutex held.
    void take_work(Helper& helper, std::unique_lock<std::mutex>& lock);
    Task next_task(Helper& helper);
    // Whether a root move may be opened: once the first scored one is done.
    bool may_open() const;
    // Opens root move index on the helper's board and returns its first task, or kWait when it needs none.
    Task open(Helper& helper, int index);
    // Shares out the answers to reply number reply of root move index,
    // entered on the helper's board; kWait when the reply's value is known at once.
    Task split(Helper& helper, int index, int reply);
    // The next reply of the first scored root move to share out, if it is its turn.
    Task next_split(Helper& helper);
    Task reply_task(int index);
    Task answer_task();
    bool has_reply(int index) const;
    // Puts the helper's board where task is searched from, then searches it.
    Result run(Helper& helper, const Task& task);
    void record(const Task& task, const Result& result);
    void record_answer(int value);
    // A root move has finished: later ones its bound now cuts off are finished too.
    void finished(int index);
    // Gives up the tasks of root move index still being searched, or only its answers.
    void cut_off(int index, bool bOnlyAnswers = false);
    void enter(Helper& helper, int index, const std::uint8_t* order);
    void leave(Helper& helper);
    void run_thread(Helper& helper);
    bool owner_stopped() const { return m_pOwner->stop_requested(); }

    std::vector<std::unique_ptr<Helper>> m_helpers;
    std::vector<std::thread> m_threads;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_finished;
    // A task has been searched.
    std::condition_variable m_progress;
    // The search in progress.
    std::uint32_t m_nSearchNumber = 0;
    int m_nThreadsBusy = 0;
    bool m_bQuit = false;
    const MChess* m_pOwner = nullptr;
    const MMove* m_pMoves = nullptr;
    int m_nCount = 0;
    int m_nLevel = 0;
    // The next root move to open, the first one not finished, and the first scored one (or -1).
    int m_nNextOpen = 0;
    int m_nFirstOpen = 0;
    int m_nLead = -1;
    // The two quiet replies that last cut a root move off (MChess::killer_code), or -1.
    std::int32_t m_nReplyKiller[2] = {-1, -1};
    // The root moves of the last search and its horizon, and for each root
    // move the quiet reply that cut it off, or -1: a search of the same
    // moves one ply deeper tries that reply first.
    MMove m_lastMoves[chess::kMaxListMoves];
    int m_nLastCount = 0;
    int m_nLastLeafPly = -1;
    std::int32_t m_nRefutation[chess::kMaxListMoves] = {};
    // The first scored root move's replies are shared answer by answer, one reply after another.
    bool m_bLeadSplit = false;
    Split m_split;
    RootWork m_roots[chess::kMaxListMoves];
};
