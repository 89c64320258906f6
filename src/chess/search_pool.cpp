// The computer opponent's threads: root moves shared out, results kept in list order.

#include "chess/search_pool.h"

#include <algorithm>

using namespace chess;

namespace {

// The level of the answers to a reply, the computer's, and its sentinel.
constexpr int kAnswerSentinel = 99992 + 5;

// The counts are compared first, so std::equal never reads past the end of b. Order matters too:
// the same moves in another order do not match, because the refutations kept from the last search
// are looked up by list position.
bool same_moves(const MMove* a, int countA, const MMove* b, int countB)
{
    return countA == countB && std::equal(a, a + countA, b, [](const MMove& x, const MMove& y) {
               return x.m_nFromRow == y.m_nFromRow && x.m_nFromCol == y.m_nFromCol && x.m_nToRow == y.m_nToRow
                   && x.m_nToCol == y.m_nToCol && x.m_nTake == y.m_nTake;
           });
}

int default_thread_count()
{
    // hardware_concurrency may return 0 when the number is not known; the clamp turns that into
    // one thread.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, kMaxSearchThreads);
}

}  // namespace

MChess::MChess() : m_nSearchThreads(default_thread_count()) {}

MChess::~MChess() = default;

// The helper keeps pointers to the board given here and to the owner's stop flag, so both must
// outlive it. Its own m_bStopSearch is separate: cut_off uses that one to give up a single task.
MChess::MChess(HelperTag, const MChess& owner, MStone (*board)[kBoardSize])
    : m_pBoard(board), m_pStopSearch(&owner.m_bStopSearch)
{
}

void MChess::set_search_threads(int count)
{
    // A count of 0 becomes 1. Only a changed count drops the pool, and dropping it joins its
    // threads, so this must not be called while a search is running.
    m_nSearchThreads = std::clamp(count, 1, kMaxSearchThreads);
    if (m_pSearchPool && m_pSearchPool->thread_count() != m_nSearchThreads)
        m_pSearchPool.reset();
}

int MChess::search_threads() const { return m_nSearchThreads; }

MChess::SearchPool::SearchPool(const MChess& owner, int threadCount) : m_pOwner(&owner)
{
    // Each engine points at the board inside its own Helper. Holding the helpers by pointer keeps
    // those boards in place when the vector grows.
    for (int i = 0; i < threadCount; ++i)
        m_helpers.push_back(std::make_unique<Helper>(owner));
}

void MChess::SearchPool::start_threads()
{
    // Helper 0 belongs to the calling thread. With four helpers the first call starts threads for
    // 1, 2 and 3; a later call begins at 4 and starts none.
    for (int i = static_cast<int>(m_threads.size()) + 1; i < thread_count(); ++i)
        m_threads.emplace_back([this, i] { run_thread(*m_helpers[i]); });
}

MChess::SearchPool::~SearchPool()
{
    {
        // m_bQuit is set under the mutex so that a thread which has just tested its wait condition
        // cannot miss the wake-up.
        std::lock_guard lock(m_mutex);
        m_bQuit = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void MChess::SearchPool::search(const MChess& owner, const MMove* moves, int count, int level, bool bShare)
{
    // Threads are started before m_nThreadsBusy is taken from their number. A new thread has seen
    // search number 0 and sleeps until the number is raised below.
    if (bShare)
        start_threads();
    {
        std::lock_guard lock(m_mutex);
        m_pOwner = &owner;
        m_pMoves = moves;
        m_nCount = std::clamp(count, 0, kMaxListMoves);
        m_nLevel = level;
        m_nNextOpen = m_nFirstOpen = 0;
        m_nLead = -1;
        m_split.m_bActive = false;
        m_split.m_nRunning = 0;
        m_bLeadSplit = false;
        m_nReplyKiller[0] = m_nReplyKiller[1] = -1;
        std::fill(m_roots, m_roots + m_nCount, RootWork{});
        // This test needs the old m_nLastLeafPly, so it comes before the assignment below. After a
        // search with leaf ply 6, the same list at leaf ply 5 keeps its refutations; another list
        // or ply clears them.
        if (!follows_last(moves, m_nCount, owner.m_nLeafPly)) {
            std::copy(moves, moves + m_nCount, m_lastMoves);
            m_nLastCount = m_nCount;
            std::fill(m_nRefutation, m_nRefutation + m_nCount, -1);
        }
        m_nLastLeafPly = owner.m_nLeafPly;
        m_nThreadsBusy = bShare ? static_cast<int>(m_threads.size()) : 0;
        if (bShare)
            ++m_nSearchNumber;
    }
    if (bShare)
        m_wake.notify_all();
    Helper& first = *m_helpers[0];
    first.m_nEntered = first.m_nEnteredReply = -1;
    std::unique_lock lock(m_mutex);
    take_work(first, lock);
    // Pool threads may still be copying the owner's position or reading moves here, so the caller
    // must not get control back until each has reported. Without sharing the count is 0 and the
    // wait ends at once.
    m_finished.wait(lock, [this] { return m_nThreadsBusy == 0; });
}

bool MChess::SearchPool::follows_last(const MMove* moves, int count, int leafPly) const
{
    return leafPly + 1 == m_nLastLeafPly && same_moves(moves, count, m_lastMoves, m_nLastCount);
}

// A null order marks the helper that opens the root move. Others pass the stored order, because
// reply numbers are handed out across threads and must mean the same reply on every board.
void MChess::SearchPool::enter(Helper& helper, int index, const std::uint8_t* order)
{
    leave(helper);
    // Killers order the opener's replies only; the others take its order, without the lock.
    std::int32_t killers[2] = {-1, -1};
    if (order == nullptr) {
        // The move's own refutation goes first and the latest shared killer second, without
        // listing one reply twice. With shared killers 12 and 40, refutation 70 gives 70, 12;
        // refutation 12 or -1 gives 12, 40.
        const std::int32_t refutation = m_nRefutation[index];
        const bool bRefuted = refutation >= 0 && refutation != m_nReplyKiller[0];
        killers[0] = bRefuted ? refutation : m_nReplyKiller[0];
        killers[1] = bRefuted ? m_nReplyKiller[0] : m_nReplyKiller[1];
    }
    const RootEntry entry = helper.m_engine.enter_root_move(m_pMoves[index], m_nLevel, killers, order);
    // A skipped move has been taken back already.
    helper.m_nEntered = entry.m_eKind == RootKind::kSkipped ? -1 : index;
    // The stored order is written only here, with the lock held and before m_bOpened is set, so
    // run can read it later without the lock.
    if (order == nullptr) {
        RootWork& root = m_roots[index];
        root.m_entry = entry;
        std::copy(helper.m_engine.m_cReplyOrder, helper.m_engine.m_cReplyOrder + entry.m_nReplyCount, root.m_cReplyOrder);
    }
}

void MChess::SearchPool::leave(Helper& helper)
{
    // The reply was made on top of the root move, so it is taken back first. Clearing both markers
    // ensures that an entered reply belongs to the entered root move.
    if (helper.m_nEnteredReply >= 0)
        helper.m_engine.leave_reply();
    helper.m_nEnteredReply = -1;
    if (helper.m_nEntered >= 0)
        helper.m_engine.leave_root_move(m_pMoves[helper.m_nEntered]);
    helper.m_nEntered = -1;
}

// Skipped moves never become the lead, so opening goes on past them; once a move is scored,
// opening stops until that move is finished.
bool MChess::SearchPool::may_open() const { return m_nLead < 0 || m_roots[m_nLead].m_bFinished; }

bool MChess::SearchPool::has_reply(int index) const
{
    const RootWork& root = m_roots[index];
    if (!root.m_bOpened || root.m_bFinished || root.m_entry.m_eKind != RootKind::kReplies)
        return false;
    if (root.m_nNextReply >= root.m_entry.m_nReplyCount)
        return false;
    // The first scored move's replies go answer by answer; a thread with
    // nothing else to do while the last answers to one reply are searched
    // takes a later reply whole.
    if (index == m_nLead && m_bLeadSplit)
        return m_split.m_bActive && m_split.m_nNext >= m_split.m_nCount;
    // The first scored move has no bound from the others: its first reply
    // gives the rest theirs.
    return index != m_nLead || root.m_nRepliesDone > 0;
}

MChess::SearchPool::Task MChess::SearchPool::reply_task(int index)
{
    // The bounds are read when the task is handed out and stay fixed for it. Results that arrive
    // later affect only later tasks, or call this one off through cut_off.
    RootWork& root = m_roots[index];
    return {TaskKind::kReply, index, root.m_nNextReply++, m_pOwner->root_bound(m_roots, index), m_pOwner->reply_bound(root)};
}

MChess::SearchPool::Task MChess::SearchPool::answer_task()
{
    Split& split = m_split;
    ++split.m_nRunning;
    // The best answer so far is the lower bound when the computer is black and the upper bound
    // otherwise. For black, best 30 and reply bound 80 give the window 30 to 80; after an answer
    // worth 50 the next gets 50 to 80.
    const int best = m_pOwner->m_bUnboundedSearch ? split.m_nRootBound : split.m_nBest;
    const bool black = m_pOwner->m_nTopColor == kBlack;
    return {TaskKind::kAnswer, split.m_nRoot, m_split.m_nNext++, black ? best : split.m_nReplyBound,
            black ? split.m_nReplyBound : best};
}

MChess::SearchPool::Task MChess::SearchPool::open(Helper& helper, int index)
{
    RootWork& root = m_roots[index];
    enter(helper, index, nullptr);
    root.m_nValue = root.m_entry.m_nValue;
    root.m_bOpened = true;
    const bool lead = m_nLead < 0 && root.m_entry.m_eKind != RootKind::kSkipped;
    if (lead)
        m_nLead = index;
    // A move settled at once needs no call to finished: it is the newest one opened, so no later
    // open move could be cut off by its value.
    switch (root.m_entry.m_eKind) {
    case RootKind::kSkipped:
    case RootKind::kFinal:
        root.m_bFinished = true;
        return {TaskKind::kWait};
    case RootKind::kWhole:
        return {TaskKind::kWhole, index, 0, m_pOwner->root_bound(m_roots, index), 0};
    case RootKind::kReplies:
        break;
    }
    if (lead && helper.m_engine.replies_split()) {
        m_bLeadSplit = true;
        return next_split(helper);
    }
    return reply_task(index);
}

MChess::SearchPool::Task MChess::SearchPool::next_split(Helper& helper)
{
    // A cut can end a split while other threads still search its answers. They read m_split
    // without the lock, so it must not be refilled until m_nRunning is back to 0.
    if (!m_bLeadSplit || m_split.m_bActive || m_split.m_nRunning > 0)
        return {TaskKind::kWait};
    const RootWork& lead = m_roots[m_nLead];
    while (!lead.m_bFinished && lead.m_nNextReply < lead.m_entry.m_nReplyCount) {
        if (helper.m_nEntered != m_nLead)
            enter(helper, m_nLead, lead.m_cReplyOrder);
        // kWait means the reply was settled and recorded on the spot. That may have finished the
        // lead, so the loop tests it again before taking the next reply.
        const Task task = split(helper, m_nLead, lead.m_nNextReply);
        if (task.m_eKind != TaskKind::kWait)
            return task;
    }
    return {TaskKind::kWait};
}

MChess::SearchPool::Task MChess::SearchPool::split(Helper& helper, int index, int replyIndex)
{
    RootWork& root = m_roots[index];
    MChess& engine = helper.m_engine;
    const int rootBound = m_pOwner->root_bound(m_roots, index);
    const int replyBound = m_pOwner->reply_bound(root);
    const int killerCode = engine.quiet_reply_code(replyIndex);
    root.m_nNextReply = replyIndex + 1;
    if (helper.m_nEnteredReply >= 0)
        engine.leave_reply();
    // With a null order this engine settles the order of the answers. It is copied into m_split
    // below, so that answer numbers agree on all boards.
    const RootEntry reply = engine.enter_reply(replyIndex, nullptr);
    helper.m_nEnteredReply = replyIndex;
    if (reply.m_eKind == RootKind::kFinal) {
        record({TaskKind::kReply, index, replyIndex, rootBound, replyBound}, {reply.m_nValue, false, killerCode});
        return {TaskKind::kWait};
    }
    m_split.m_bActive = true;
    m_split.m_nRoot = index;
    m_split.m_nReply = replyIndex;
    m_split.m_nCount = reply.m_nReplyCount;
    m_split.m_nNext = m_split.m_nDone = 0;
    m_split.m_nRootBound = m_split.m_nBest = rootBound;
    m_split.m_nReplyBound = replyBound;
    m_split.m_bCut = false;
    m_split.m_nKillerCode = killerCode;
    std::copy(engine.m_cAnswerOrder, engine.m_cAnswerOrder + reply.m_nReplyCount, m_split.m_cOrder);
    return answer_task();
}

MChess::SearchPool::Task MChess::SearchPool::next_task(Helper& helper)
{
    // Answers of the active split come before anything else, since the lead's result is what lets
    // further root moves be opened.
    if (m_split.m_bActive && m_split.m_nNext < m_split.m_nCount)
        return answer_task();
    if (const Task task = next_split(helper); task.m_eKind != TaskKind::kWait)
        return task;
    // The root move on the helper's board first: its replies follow in order.
    if (helper.m_nEntered >= 0 && has_reply(helper.m_nEntered))
        return reply_task(helper.m_nEntered);
    while (m_nNextOpen < m_nCount && may_open()) {
        const Task task = open(helper, m_nNextOpen++);
        if (task.m_eKind != TaskKind::kWait)
            return task;
    }
    while (m_nFirstOpen < m_nNextOpen && m_roots[m_nFirstOpen].m_bFinished)
        ++m_nFirstOpen;
    for (int i = m_nFirstOpen; i < m_nNextOpen; ++i)
        if (has_reply(i))
            return reply_task(i);
    // Handing out the last move is not enough: while one is unfinished the thread gets kWait, as a
    // result may still open up work for it.
    if (m_nNextOpen == m_nCount && m_nFirstOpen == m_nCount)
        return {TaskKind::kDone};
    return {TaskKind::kWait};
}

// Runs without the lock. It touches the helper's own engine and shared data that stays unchanged
// while the task is out.
MChess::SearchPool::Result MChess::SearchPool::run(Helper& helper, const Task& task)
{
    MChess& engine = helper.m_engine;
    if (helper.m_nEntered != task.m_nRoot)
        enter(helper, task.m_nRoot, m_roots[task.m_nRoot].m_cReplyOrder);
    Result result;
    switch (task.m_eKind) {
    case TaskKind::kWhole:
        result.m_nValue = engine.search_whole_root(task.m_nAlpha, result.m_bFinal);
        break;
    case TaskKind::kReply:
        if (helper.m_nEnteredReply >= 0)
            engine.leave_reply();
        helper.m_nEnteredReply = -1;
        result.m_nValue = engine.search_reply(task.m_nIndex, task.m_nAlpha, task.m_nBeta);
        result.m_nKillerCode = engine.quiet_reply_code(task.m_nIndex);
        break;
    case TaskKind::kAnswer:
        // The split stays while this answer is out (m_nRunning).
        if (helper.m_nEnteredReply != m_split.m_nReply) {
            if (helper.m_nEnteredReply >= 0)
                engine.leave_reply();
            engine.enter_reply(m_split.m_nReply, m_split.m_cOrder);
            helper.m_nEnteredReply = m_split.m_nReply;
        }
        result.m_nValue = engine.search_answer(task.m_nIndex, task.m_nAlpha, task.m_nBeta);
        break;
    case TaskKind::kDone:
    case TaskKind::kWait:
        break;
    }
    return result;
}

void MChess::SearchPool::record(const Task& task, const Result& result)
{
    RootWork& root = m_roots[task.m_nRoot];
    switch (task.m_eKind) {
    case TaskKind::kWhole:
        root.m_nValue = result.m_nValue;
        root.m_bFinal = result.m_bFinal;
        root.m_bFinished = true;
        finished(task.m_nRoot);
        break;
    case TaskKind::kReply:
        // A reply that cuts its root move off calls off the tasks still searching that move. A
        // move that ends without a cut may instead tighten the bound of later ones.
        if (m_pOwner->note_reply(root, result.m_nValue, m_pOwner->root_bound(m_roots, task.m_nRoot))) {
            if (result.m_nKillerCode >= 0) {
                push_killer(m_nReplyKiller, result.m_nKillerCode);
                m_nRefutation[task.m_nRoot] = result.m_nKillerCode;
            }
            cut_off(task.m_nRoot);
        } else if (root.m_bFinished) {
            finished(task.m_nRoot);
        }
        break;
    case TaskKind::kAnswer:
        record_answer(result.m_nValue);
        break;
    case TaskKind::kDone:
    case TaskKind::kWait:
        break;
    }
}

void MChess::SearchPool::record_answer(int value)
{
    Split& split = m_split;
    if (!split.m_bActive)
        return;
    ++split.m_nDone;
    const bool black = m_pOwner->m_nTopColor == kBlack;
    // For black with best 30 and reply bound 80, an answer worth 50 raises the best to 50, and one
    // worth 80 or more cuts the reply off. Otherwise the signs and comparisons are mirrored.
    if (black ? value >= split.m_nReplyBound : value <= split.m_nReplyBound)
        split.m_bCut = true;
    else
        split.m_nBest = black ? std::max(split.m_nBest, value) : std::min(split.m_nBest, value);
    // Whole replies of the same root move searched meanwhile still count.
    if (split.m_bCut)
        cut_off(split.m_nRoot, true);
    if (!split.m_bCut && split.m_nDone < split.m_nCount)
        return;
    split.m_bActive = false;
    const int replyValue = split.m_bCut ? (black ? kAnswerSentinel : -kAnswerSentinel) : split.m_nBest;
    // Reply number 0 is only a filler: record uses just the root index and the result for a reply.
    record({TaskKind::kReply, split.m_nRoot, 0}, {replyValue, false, split.m_nKillerCode});
}

void MChess::SearchPool::finished(int index)
{
    // Only moves already opened are checked; those opened later read the new bound when their
    // tasks are made.
    for (int later = index + 1; later < m_nNextOpen; ++later) {
        RootWork& root = m_roots[later];
        if (root.m_bFinished || !m_pOwner->cut_by(root, m_pOwner->root_bound(m_roots, later)))
            continue;
        root.m_bCut = root.m_bFinished = true;
        cut_off(later);
    }
}

void MChess::SearchPool::cut_off(int index, bool bOnlyAnswers)
{
    for (const auto& helper : m_helpers)
        if (helper->m_nWorkRoot == index && (helper->m_bWorkAnswer || !bOnlyAnswers))
            helper->m_engine.stop_search();
}

void MChess::SearchPool::take_work(Helper& helper, std::unique_lock<std::mutex>& lock)
{
    MChess& engine = helper.m_engine;
    while (!owner_stopped()) {
        const Task task = next_task(helper);
        if (task.m_eKind == TaskKind::kDone)
            break;
        if (task.m_eKind == TaskKind::kWait) {
            // The lock is held from next_task until the wait begins, so no result can slip in
            // between and leave this thread asleep.
            m_progress.wait(lock);
            continue;
        }
        helper.m_nWorkRoot = task.m_nRoot;
        helper.m_bWorkAnswer = task.m_eKind == TaskKind::kAnswer;
        lock.unlock();
        const Result result = run(helper, task);
        lock.lock();
        // Cleared before record runs, so that a cut-off found by this very result does not set the
        // stop flag of the thread reporting it.
        helper.m_nWorkRoot = -1;
        // Counted down even for an answer that was given up; otherwise next_split would wait for
        // it forever.
        if (task.m_eKind == TaskKind::kAnswer)
            --m_split.m_nRunning;
        if (owner_stopped())
            break;
        // Given up: its root move was cut off meanwhile and needs it no more.
        if (engine.m_bStopSearch.load(std::memory_order_relaxed))
            engine.clear_stop();
        else
            record(task, result);
        m_progress.notify_all();
    }
    // Wakes threads waiting for progress, so that they too notice the stop or the end of the work.
    m_progress.notify_all();
    leave(helper);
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
        // The position can be copied without the lock because search does not return to the owner
        // before this thread has lowered m_nThreadsBusy.
        lock.unlock();
        helper.m_engine.copy_position(*m_pOwner);
        helper.m_nEntered = helper.m_nEnteredReply = -1;
        lock.lock();
        take_work(helper, lock);
        if (--m_nThreadsBusy == 0)
            m_finished.notify_all();
    }
}
