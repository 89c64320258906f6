#pragma once

#include "rooms/frame_queue.h"
#include "rooms/protocol.h"
#include "rooms/queue_budget.h"

#include <asio/post.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

// One framed connection over a stream, the same on both sides: frames read
// (the header's length checked before the body is read) and handed to the
// owner, frames written in batches, and a heartbeat that ends a silent link
// and, on a side that pings, keeps a quiet one alive. Everything runs on the
// stream's executor, one handler at a time.
//
// `Stream` is any asio stream whose close(error_code&) ends it: a TCP
// socket today; a TLS stream or a message transport wraps its own close.
// `Owner` derives from FramedChannel<Owner, Stream> and provides
//   ChannelReading take_frame(std::span<const std::uint8_t> body);
//   void channel_ended(ChannelEnd end, ChannelState was);
namespace rooms {

enum class ChannelState : std::uint8_t {
    Opening,   // the owner is still opening the stream; frames wait
    Open,      // reading and writing
    Draining,  // reading has stopped; what is queued goes out, then Closed
    Closed,    // the stream is closed; late handlers do nothing
};

enum class ChannelEnd : std::uint8_t {
    Closed,       // by its owner
    Drained,      // what was queued before drain() went out
    Unreachable,  // the owner could not open the stream
    PeerGone,     // a read or a write failed: the other side closed or vanished
    BadLength,    // a header announced an empty or oversized body
    Malformed,    // the owner refused a body
    Silent,       // nothing heard for the heartbeat's time-out, or no first frame in time
    Overrun,      // the other side fell too far behind in reading
};

// What the owner does after a frame.
enum class ChannelReading : std::uint8_t {
    More,     // read the next frame
    Stop,     // read no more (the owner drains or closes)
    Refused,  // the body is malformed: end the link
};

struct ChannelRules {
    std::chrono::milliseconds check;      // how often the heartbeat looks
    std::chrono::milliseconds timeout;    // silence that ends the link
    std::chrono::milliseconds pingAfter;  // quiet on our side that sends `ping`
    std::vector<std::uint8_t> ping;       // a whole frame; empty: this side never pings
    std::size_t maxQueuedBytes = 0;       // bytes waiting to go out; 0: no limit
    std::shared_ptr<QueueBudget> budget;  // shared with other links; null: none
    std::chrono::milliseconds firstFrame{0};  // from the heartbeat's start; 0: no limit
};

template <typename Owner, typename Stream>
class FramedChannel : public std::enable_shared_from_this<Owner> {
public:
    FramedChannel(const FramedChannel&) = delete;
    FramedChannel& operator=(const FramedChannel&) = delete;

protected:
    using Clock = std::chrono::steady_clock;

    template <typename... StreamArguments>
    explicit FramedChannel(ChannelRules rules, StreamArguments&&... stream)
        : m_Stream(std::forward<StreamArguments>(stream)...), m_Rules(std::move(rules)),
          m_Timer(m_Stream.get_executor())
    {
    }
    // What was queued is given back once it is freed, not while a write
    // may still hold it.
    ~FramedChannel()
    {
        m_Writes = {};
        settle_budget(m_nBudgeted);
    }

    Stream& stream() { return m_Stream; }
    ChannelState state() const { return m_eState; }

    // Starts the heartbeat; a link still opening when it times out ends Silent.
    void start_heartbeat()
    {
        m_Started = Clock::now();
        m_LastHeard = m_Started;
        arm_heartbeat();
    }

    // The stream is open: reading starts and the frames waiting go out.
    void open()
    {
        if (m_eState != ChannelState::Opening)
            return;
        m_eState = ChannelState::Open;
        m_LastHeard = Clock::now();
        read_header();
        write_next();
    }

    void queue_frame(std::vector<std::uint8_t> frame)
    {
        if (m_eState == ChannelState::Closed)
            return;
        const std::size_t before = m_Writes.queued_bytes();
        m_Writes.push(std::move(frame));
        if (!within_limits(m_Writes.queued_bytes() - before)) {
            end(ChannelEnd::Overrun);
            return;
        }
        write_next();
    }

    // Ends the link once the handlers posted so far (deliveries among them)
    // have run and what they queued has gone out.
    void drain()
    {
        asio::post(m_Stream.get_executor(), [self = this->shared_from_this()] {
            if (self->m_eState != ChannelState::Open)
                return;
            self->m_eState = ChannelState::Draining;
            self->write_next();
        });
    }

    // Ends the link now, once; the owner hears of it through channel_ended.
    void end(ChannelEnd why)
    {
        const ChannelState was = m_eState;
        if (was == ChannelState::Closed)
            return;
        m_eState = ChannelState::Closed;
        std::error_code ignored;
        m_Timer.cancel();
        m_Stream.close(ignored);
        static_cast<Owner&>(*this).channel_ended(why, was);
    }

private:
    bool reading() const { return m_eState == ChannelState::Open; }

    bool within_limits(std::size_t added)
    {
        if (m_Rules.budget) {
            m_nBudgeted += added;
            if (!m_Rules.budget->charge(added, m_Writes.queued_bytes()))
                return false;
        }
        return m_Rules.maxQueuedBytes == 0 || m_Writes.queued_bytes() <= m_Rules.maxQueuedBytes;
    }

    void settle_budget(std::size_t bytes)
    {
        bytes = std::min(bytes, m_nBudgeted);
        m_nBudgeted -= bytes;
        if (m_Rules.budget)
            m_Rules.budget->release(bytes);
    }

    void read_header()
    {
        read_exactly(asio::buffer(m_ucHeader), [](FramedChannel& self) {
            const std::optional<std::size_t> length = read_frame_length(self.m_ucHeader);
            if (!length) {
                self.end(ChannelEnd::BadLength);
                return;
            }
            self.m_vBody.resize(*length);
            self.read_body();
        });
    }

    void read_body()
    {
        read_exactly(asio::buffer(m_vBody), [](FramedChannel& self) {
            self.m_LastHeard = Clock::now();
            self.m_bHeardFrame = true;
            switch (static_cast<Owner&>(self).take_frame(self.m_vBody)) {
            case ChannelReading::More:
                if (self.reading())
                    self.read_header();
                return;
            case ChannelReading::Stop:
                return;
            case ChannelReading::Refused:
                self.end(ChannelEnd::Malformed);
                return;
            }
        });
    }

    // Fills `buffer`, then goes on with `next` unless the link has ended or
    // stopped reading meanwhile.
    template <typename Next>
    void read_exactly(asio::mutable_buffer buffer, Next next)
    {
        asio::async_read(m_Stream, buffer, [self = this->shared_from_this(), next](std::error_code failure, std::size_t) {
            if (!self->reading())
                return;
            if (failure) {
                self->end(ChannelEnd::PeerGone);
                return;
            }
            next(*self);
        });
    }

    void write_next()
    {
        if (m_eState == ChannelState::Opening || m_eState == ChannelState::Closed)
            return;
        if (!m_Writes.ready()) {
            if (m_eState == ChannelState::Draining && !m_Writes.writing())
                end(ChannelEnd::Drained);
            return;
        }
        asio::async_write(m_Stream, m_Writes.start_batch(),
                          [self = this->shared_from_this()](std::error_code failure, std::size_t) {
                              self->settle_budget(self->m_Writes.finish_batch());
                              if (self->m_eState == ChannelState::Closed)
                                  return;
                              if (failure) {
                                  self->end(ChannelEnd::PeerGone);
                                  return;
                              }
                              self->m_LastSent = Clock::now();
                              self->write_next();
                          });
    }

    bool first_frame_overdue(Clock::time_point now) const
    {
        return !m_bHeardFrame && m_Rules.firstFrame.count() > 0 && now - m_Started > m_Rules.firstFrame;
    }

    void arm_heartbeat()
    {
        m_Timer.expires_after(m_Rules.check);
        m_Timer.async_wait([self = this->shared_from_this()](std::error_code failure) {
            if (failure || self->m_eState == ChannelState::Closed)
                return;
            const Clock::time_point now = Clock::now();
            if (now - self->m_LastHeard > self->m_Rules.timeout || self->first_frame_overdue(now)) {
                self->end(ChannelEnd::Silent);
                return;
            }
            if (self->m_eState == ChannelState::Open && !self->m_Rules.ping.empty() &&
                now - self->m_LastSent >= self->m_Rules.pingAfter)
                self->queue_frame(self->m_Rules.ping);
            self->arm_heartbeat();
        });
    }

    Stream m_Stream;
    ChannelRules m_Rules;
    asio::steady_timer m_Timer;
    ChannelState m_eState = ChannelState::Opening;
    std::array<std::uint8_t, kFrameHeaderBytes> m_ucHeader{};
    std::vector<std::uint8_t> m_vBody;
    FrameQueue m_Writes;
    Clock::time_point m_Started;
    Clock::time_point m_LastHeard;
    Clock::time_point m_LastSent;
    std::size_t m_nBudgeted = 0;  // charged to the shared budget, not yet given back
    bool m_bHeardFrame = false;
};

}  // namespace rooms
