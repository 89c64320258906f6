#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace rooms {

// How fast one session may ask for joins, rooms and events: a bucket of
// `burst` requests that refills at `perSecond`.
struct RequestRate {
    double perSecond = 20;
    double burst = 100;
};

// One session's bucket. A request that finds it empty is refused and still
// counts, so a client that goes on regardless runs up a debt: the `burst`th
// refusal in a row ends it instead. A pause pays the debt off.
class RequestBucket {
public:
    using Clock = std::chrono::steady_clock;
    enum class Verdict : std::uint8_t { Allowed, Refused, Ended };

    Verdict take(const RequestRate& rate, Clock::time_point now)
    {
        if (!m_bStarted) {
            m_bStarted = true;
            m_dTokens = rate.burst;
        } else {
            const double seconds = std::chrono::duration<double>(now - m_Last).count();
            m_dTokens = std::min(rate.burst, m_dTokens + std::max(0.0, seconds) * rate.perSecond);
        }
        m_Last = now;
        m_dTokens -= 1;
        if (m_dTokens >= 0)
            return Verdict::Allowed;
        // Half a request's leeway: what trickles in between two requests of
        // a flood does not put off its end.
        return m_dTokens <= 0.5 - rate.burst ? Verdict::Ended : Verdict::Refused;
    }

private:
    double m_dTokens = 0;
    Clock::time_point m_Last;
    bool m_bStarted = false;
};

}  // namespace rooms
