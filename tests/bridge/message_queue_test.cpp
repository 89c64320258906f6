/*
 * Checks the queue of six-byte messages that several threads fill and one thread empties. Messages
 * enter through setCommonMsg or setMultiPlayMessage, and getCommonMsg moves the oldest into the
 * global ex_cMsg, from which the helpers copy it for comparison. The two ways in have different
 * length rules, covered separately. The queue is shared by the whole process, so the fixture
 * empties it around each test.
 */
#include "state_fixture.h"

#include "bridge/host_setters.h"
#include "bridge/message_queue.h"
#include "state/shared_state.h"

#include <array>
#include <climits>
#include <thread>

namespace {

using Message = std::array<std::int8_t, MESSAGE_SIZE>;

// Returns a copy because the next take overwrites ex_cMsg.
Message taken()
{
    Message message;
    std::copy(std::begin(ex_cMsg), std::end(ex_cMsg), message.begin());
    return message;
}

Message take()
{
    getCommonMsg();
    return taken();
}

class MessageQueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        restoreLoadTimeState();
        clearCommonMsg();
    }
    void TearDown() override
    {
        clearCommonMsg();
        restoreLoadTimeState();
    }
};

TEST_F(MessageQueueTest, MessagesComeOutOldestFirst)
{
    setCommonMsg("m\1\2\3\4\0", 6);
    setCommonMsg("c\6\0\0\0\0", 6);
    EXPECT_EQ(getCommonMsgCnt(), 2);

    EXPECT_EQ(take(), (Message {'m', 1, 2, 3, 4, 0}));
    EXPECT_EQ(getCommonMsgCnt(), 1);
    EXPECT_EQ(take(), (Message {'c', 6, 0, 0, 0, 0}));
    EXPECT_EQ(getCommonMsgCnt(), 0);
}

// Only byte 0 says "nothing taken"; the data bytes of the previous message
// stay in ex_cMsg.
TEST_F(MessageQueueTest, TakingFromAnEmptyQueueClearsOnlyTheKind)
{
    setCommonMsg("p\7\1\1\1\1", 6);
    take();
    EXPECT_EQ(take(), (Message {0, 7, 1, 1, 1, 1}));
}

TEST_F(MessageQueueTest, OnlySixByteMessagesAreQueued)
{
    // The literal holds nine bytes, so a length of 127 must be refused by its value before
    // anything is read.
    for (const char length : {0, 1, 5, 7, -1, 127}) {
        SCOPED_TRACE(static_cast<int>(length));
        setCommonMsg("e\0\0\0\0\0\0\0", length);
    }
    setCommonMsg(nullptr, 6);
    EXPECT_EQ(getCommonMsgCnt(), 0);
}

TEST_F(MessageQueueTest, HostMessagesAreZeroFilledUpToSixBytes)
{
    struct Case {
        std::vector<char> bytes;
        bool queued;
        Message message;
    };
    // This way in accepts short messages, unlike setCommonMsg: two bytes become g 1 0 0 0 0. Seven
    // bytes are refused whole rather than cut to six.
    const Case cases[] = {
        {{'g', 1}, true, {'g', 1, 0, 0, 0, 0}},
        {{'g', 1, 2, 3, 4, 5}, true, {'g', 1, 2, 3, 4, 5}},
        {{'g', 1, 2, 3, 4, 5, 6}, false, {}},
        // An empty message still takes a place; its kind 0 is ignored by
        // every consumer.
        {{}, true, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        setMultiPlayMessage(c.bytes.data(), static_cast<int>(c.bytes.size()));
        // Stops here on a wrong count, since taking from an empty queue would compare leftover
        // bytes. Each accepted message is taken again, so the next case starts at zero.
        ASSERT_EQ(getCommonMsgCnt(), c.queued ? 1 : 0);
        if (c.queued) {
            EXPECT_EQ(take(), c.message);
        }
    }
    // A negative length, null data and a length far beyond the literal must each leave the queue
    // empty.
    setMultiPlayMessage("g\1", -1);
    setMultiPlayMessage(nullptr, 2);
    setMultiPlayMessage("g\1\2\3\4\5\6", INT_MAX);
    EXPECT_EQ(getCommonMsgCnt(), 0);
}

TEST_F(MessageQueueTest, ReportingTheLanguageDropsQueuedMessages)
{
    // One message through each way in, so the clearing is seen to cover both.
    setCommonMsg("v\0\0\0\0\0", 6);
    setMultiPlayMessage("g\1", 2);
    setLanguageEtc(1, "", "");
    EXPECT_EQ(getCommonMsgCnt(), 0);
}

// Several producers and the main thread taking at the same time: nothing is
// lost or duplicated and each producer's messages keep their order.
TEST_F(MessageQueueTest, ConcurrentProducersKeepTheirOrder)
{
    constexpr int PRODUCERS = 4;
    constexpr int PER_PRODUCER = 2000;
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.emplace_back([p] {
            for (int i = 0; i < PER_PRODUCER; ++i) {
                // The sequence number is split into two seven-bit parts because message bytes are
                // signed. For i = 1999 the parts are 79 and 15, and 79 + 15 * 128 gives 1999
                // again.
                const char message[MESSAGE_SIZE] = {'m', static_cast<char>(p), static_cast<char>(i & 0x7F),
                                                    static_cast<char>(i >> 7), 0, 0};
                // Even producers use one way in and odd producers the other, so both compete for
                // the same queue.
                if (p % 2 == 0)
                    setCommonMsg(message, MESSAGE_SIZE);
                else
                    setMultiPlayMessage(message, MESSAGE_SIZE);
            }
        });
    }
    std::array<int, PRODUCERS> next {};
    int received = 0;
    while (received < PRODUCERS * PER_PRODUCER) {
        // This is the sole thread that takes, so a count of at least one cannot fall to zero
        // before the take below.
        if (getCommonMsgCnt() < 1)
            continue;
        const Message message = take();
        const int producer = message[1];
        // The range check also protects the index into next.
        if (message[0] != 'm' || producer < 0 || producer >= PRODUCERS) {
            ADD_FAILURE() << "damaged message from producer " << producer;
            break;
        }
        EXPECT_EQ(message[2] + (message[3] << 7), next[producer]) << "producer " << producer;
        ++next[producer];
        ++received;
    }
    // Joined even after the early break, because destroying a joinable std::thread ends the
    // program.
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(getCommonMsgCnt(), 0);
}

}  // namespace
