// Room events from the other player as the connection manager receives them
// (info 'c', move 'm', promotion 'p', rematch 's' and anything else, of any
// length), settled into queue messages and taken by the online game screen,
// between frames, taps and the other player leaving.
#include "fuzz_support.h"
#include "online/photon_manager.h"
#include "state/shared_state.h"

namespace {

constexpr std::uint8_t kKinds[] = {'c', 'm', 'p', 's', 0, 'x'};
constexpr std::size_t kMaxEventBytes = 8;
constexpr int kBoardCoordinateLimit = 9;  // a little past the board on both sides
constexpr int kMaxFramesPerStep = 90;
constexpr int kMaxSteps = 32;

enum class Step { Event, RawEvent, Frames, TapSquare, OpponentLeft, kMaxValue = OpponentLeft };

std::vector<std::uint8_t> event_of(FuzzedDataProvider& input, bool bKnownKind)
{
    std::vector<std::uint8_t> content(input.ConsumeIntegralInRange<std::size_t>(0, kMaxEventBytes));
    for (std::uint8_t& byte : content)
        byte = input.ConsumeBool() ? static_cast<std::uint8_t>(input.ConsumeIntegralInRange(-1, kBoardCoordinateLimit))
                                   : input.ConsumeIntegral<std::uint8_t>();
    if (bKnownKind && !content.empty())
        content[0] = input.PickValueInArray(kKinds);
    return content;
}

void take_step(Step step, FuzzedDataProvider& input, PhotonManager& manager)
{
    switch (step) {
    case Step::Event:
    case Step::RawEvent:
        manager.recvData(event_of(input, step == Step::Event));
        manager.recvDataProc();
        manager.gameDataProc();
        return;
    case Step::Frames:
        for (int frames = input.ConsumeIntegralInRange(1, kMaxFramesPerStep); frames > 0; --frames)
            fuzzing::offscreen_director().step_frame();
        return;
    case Step::TapSquare:
        fuzzing::tap_square(input.ConsumeIntegralInRange(0, 7), input.ConsumeIntegralInRange(0, 7));
        return;
    case Step::OpponentLeft:
        manager.leaveOpponent();
        return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::start_case();
    FuzzedDataProvider input(data, size);
    fuzzing::open_game_screen(PLAY_TYPE_ONLINE, input.ConsumeBool() ? COLOR_WHITE : COLOR_BLACK);
    PhotonManager* pManager = PhotonManager::getInstance();
    for (int i = 0; i < kMaxSteps && input.remaining_bytes() > 0; ++i)
        take_step(input.ConsumeEnum<Step>(), input, *pManager);
    fuzzing::close_screen();
    PhotonManager::closeInstance();
    return 0;
}
