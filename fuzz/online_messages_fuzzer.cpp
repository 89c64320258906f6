// An online game screen taking whatever the common message queue brings
// (moves 'm' 109, promotions 'p' 112, rematches 's' 115 and the rest), between
// frames and the player's own taps and back key.
#include "bridge/message_queue.h"
#include "fuzz_support.h"
#include "state/shared_state.h"

namespace {

constexpr std::int8_t kKinds[] = {MSG_MOVE, MSG_PROMOTION, MSG_REMATCH, MSG_OPPONENT_LEFT, MSG_ERROR, MSG_COLOR};
// With 32 steps this caps a case at 2880 frames from Frames steps.
constexpr int kMaxFramesPerStep = 90;
constexpr int kMaxSteps = 32;
constexpr int kBoardCoordinateLimit = 9;  // a little past the board on both sides

// ConsumeEnum draws from 0 to kMaxValue, so the values must stay contiguous and kMaxValue must
// name the last one.
enum class Step { Message, RawMessage, Frames, TapSquare, Tap, Back, kMaxValue = Back };

// Each byte after the kind is, by a bool from the input, either a number from -1 to 9 or any byte,
// so that many messages come close to real squares. When the input runs out in the middle, the
// provider returns the lowest value of each type and the message is still filled to MESSAGE_SIZE.
void post(FuzzedDataProvider& input, bool bKnownKind)
{
    char message[MESSAGE_SIZE] = {};
    message[0] = bKnownKind ? static_cast<char>(input.PickValueInArray(kKinds)) : input.ConsumeIntegral<char>();
    for (int i = 1; i < MESSAGE_SIZE; ++i)
        message[i] = input.ConsumeBool() ? static_cast<char>(input.ConsumeIntegralInRange(-1, kBoardCoordinateLimit))
                                         : input.ConsumeIntegral<char>();
    setCommonMsg(message, MESSAGE_SIZE);
}

void take_step(Step step, FuzzedDataProvider& input)
{
    engine::Director& director = fuzzing::offscreen_director();
    switch (step) {
    case Step::Message:
        post(input, true);
        return;
    case Step::RawMessage:
        post(input, false);
        return;
    case Step::Frames:
        for (int frames = input.ConsumeIntegralInRange(1, kMaxFramesPerStep); frames > 0; --frames)
            director.step_frame();
        return;
    case Step::TapSquare:
        fuzzing::tap_square(input.ConsumeIntegralInRange(0, 7), input.ConsumeIntegralInRange(0, 7));
        return;
    case Step::Tap:
        // Covers the whole 720 by 1280 design area, so it can also hit buttons and popups off the
        // board.
        director.tap({input.ConsumeFloatingPointInRange(0.0f, 720.0f), input.ConsumeFloatingPointInRange(0.0f, 1280.0f)});
        return;
    case Step::Back:
        // This may leave the game; later TapSquare steps then do nothing, while the other steps
        // still reach the director.
        director.back_key();
        return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::start_case();
    FuzzedDataProvider input(data, size);
    fuzzing::open_game_screen(PLAY_TYPE_ONLINE, input.ConsumeBool() ? COLOR_WHITE : COLOR_BLACK);
    for (int i = 0; i < kMaxSteps && input.remaining_bytes() > 0; ++i)
        take_step(input.ConsumeEnum<Step>(), input);
    fuzzing::close_screen();
    return 0;
}
