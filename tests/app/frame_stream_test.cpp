/*
 * Feeds encoded server messages to a FrameStream in pieces and checks the bodies it gives back.
 * Bytes go in through append and whole bodies come out through next_body, which is called until it
 * has none left. One test varies where the bytes are cut; the other checks that a refused length
 * ends the stream for good.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "frame_stream.h"
#include "rooms/protocol.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes frame_of(const rooms::ServerMessage& message)
{
    return rooms::encode_frame(message);
}

Bytes body_of(const Bytes& frame)
{
    // The frame must hold at least a whole header, as encode_frame's result does.
    return Bytes(frame.begin() + rooms::kFrameHeaderBytes, frame.end());
}

Bytes joined(const Bytes& a, const Bytes& b)
{
    Bytes both = a;
    both.insert(both.end(), b.begin(), b.end());
    return both;
}

// WebSocket messages need not line up with frames: every way of cutting two
// frames into pieces gives the same two bodies, in order.
TEST(FrameStream, GivesWholeFramesHoweverTheBytesArrive)
{
    const Bytes welcome = frame_of(rooms::Welcome{rooms::error::kOk, 3, "hello"});
    // A payload of 300 bytes makes the body longer than 255, so its length needs more than the
    // lowest header byte.
    const Bytes event = frame_of(rooms::Event{3, 7, Bytes(300, 0x5a)});
    const Bytes stream = joined(welcome, event);
    struct Cut {
        const char* name;
        std::size_t pieceBytes;
    };
    // The last cut ends its first piece two bytes into the second frame's header, leaving a length
    // half read.
    const Cut cuts[] = {{"all at once", stream.size()}, {"byte by byte", 1}, {"in threes", 3},
                        {"across the headers", welcome.size() + 2}};
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        tidemark::FrameStream frames;
        std::vector<Bytes> bodies;
        for (std::size_t offset = 0; offset < stream.size(); offset += cut.pieceBytes) {
            const std::size_t length = std::min(cut.pieceBytes, stream.size() - offset);
            ASSERT_TRUE(frames.append({stream.data() + offset, length}));
            // A loop, because one append can complete several frames: "all at once" delivers both.
            while (std::optional<Bytes> body = frames.next_body())
                bodies.push_back(std::move(*body));
        }
        EXPECT_EQ(bodies, (std::vector<Bytes>{body_of(welcome), body_of(event)}));
        EXPECT_EQ(frames.next_body(), std::nullopt);
    }
}

// A length the protocol refuses is seen in its header, before any of the
// body it announces is kept; the stream stays refused.
TEST(FrameStream, RefusesAnnouncedLengthsTheProtocolDoes)
{
    const Bytes ping = frame_of(rooms::Pong{});
    // One byte past the limit, written below with the highest byte first, as the header stores it.
    const std::uint32_t tooLong = rooms::kMaxFrameBytes + 1;
    struct Case {
        const char* name;
        Bytes header;
    };
    const Case cases[] = {
        {"empty body", {0, 0, 0, 0}},
        {"over the limit",
         {static_cast<std::uint8_t>(tooLong >> 24), static_cast<std::uint8_t>(tooLong >> 16),
          static_cast<std::uint8_t>(tooLong >> 8), static_cast<std::uint8_t>(tooLong)}},
        {"huge", {0xff, 0xff, 0xff, 0xff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tidemark::FrameStream frames;
        // A complete frame and the bad header arrive in a single append, so the good frame is lost
        // with it.
        EXPECT_FALSE(frames.append(joined(ping, c.header)));
        EXPECT_EQ(frames.next_body(), std::nullopt) << "nothing after a refusal, not even earlier frames";
        EXPECT_FALSE(frames.append(ping));
        EXPECT_EQ(frames.next_body(), std::nullopt);
    }
}

}  // namespace
