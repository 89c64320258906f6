// Frames from the network: bodies read as a client's requests and fed to the
// room service over three sessions, and as the service's replies a client
// reads. Whatever the service sends back must itself be a frame a client
// reads.
#include "fuzz_support.h"
#include "rooms/protocol.h"
#include "rooms/memory_service.h"

namespace {

constexpr int kSessions = 3;
constexpr std::uint32_t kServiceSeed = 7;
constexpr int kMaxSteps = 24;

// Reads each delivery back as a client would.
class CheckingOutlet final : public rooms::Outlet {
public:
    void deliver(const rooms::ServerMessage& message) override
    {
        const std::vector<std::uint8_t> frame = rooms::encode_frame(message);
        const std::span<const std::uint8_t> body = std::span(frame).subspan(rooms::kFrameHeaderBytes);
        if (!rooms::decode_server_message(body))
            __builtin_trap();
    }
};

// A decoded body encodes to a frame that decodes to the same frame again.
template <typename Decode>
void check_round_trip(std::span<const std::uint8_t> body, Decode decode)
{
    const auto message = decode(body);
    if (!message)
        return;
    const std::vector<std::uint8_t> frame = std::visit([](const auto& m) { return rooms::encode_frame(m); }, *message);
    const auto again = decode(std::span(frame).subspan(rooms::kFrameHeaderBytes));
    if (!again)
        __builtin_trap();
    const std::vector<std::uint8_t> frameAgain = std::visit([](const auto& m) { return rooms::encode_frame(m); }, *again);
    if (frame != frameAgain)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    rooms::MemoryService service({}, rooms::seeded_random(kServiceSeed));
    CheckingOutlet outlets[kSessions];
    int sessions[kSessions];
    for (int i = 0; i < kSessions; ++i)
        sessions[i] = service.open_session(outlets[i]);

    for (int step = 0; step < kMaxSteps && input.remaining_bytes() > 0; ++step) {
        const int who = input.ConsumeIntegralInRange(0, kSessions - 1);
        const std::vector<std::uint8_t> body =
            input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, rooms::kMaxFrameBytes));
        check_round_trip(body, [](std::span<const std::uint8_t> b) { return rooms::decode_server_message(b); });
        check_round_trip(body, [](std::span<const std::uint8_t> b) { return rooms::decode_client_message(b); });
        if (const std::optional<rooms::ClientMessage> request = rooms::decode_client_message(body)) {
            if (!service.receive(sessions[who], *request))
                service.close_session(sessions[who], "refused");
        }
        if (input.ConsumeIntegralInRange(0, 15) == 0) {
            service.close_session(sessions[who], "gone");
            sessions[who] = service.open_session(outlets[who]);
        }
    }
    for (const int session : sessions)
        service.close_session(session, "end");
    return 0;
}
