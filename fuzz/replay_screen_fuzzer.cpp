// A game record of any content replayed on the game screen: auto-play, single
// steps both ways, jumps to either end and the back key, in any order.
#include "fuzz_support.h"
#include "game/board_layout.h"
#include "state/gibo_files.h"
#include "state/shared_state.h"

namespace {

constexpr int kSlot = 0;
constexpr int kMaxFramesPerStep = 120;
constexpr int kMaxSteps = 32;
// TAG_LEAVE can end the game screen early; after that tap_button finds no game menu and taps
// nothing unless a popup is open.
constexpr int kControls[] = {TAG_TO_START, TAG_ONE_BACK, TAG_GIBO_PLAY, TAG_GIBO_PAUSE,
                             TAG_ONE_FORWARD, TAG_TO_END, TAG_LEAVE};

enum class Step { Control, Frames, Back, kMaxValue = Back };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::start_case();
    FuzzedDataProvider input(data, size);
    // Takes at most GIBO_RECORD_SIZE bytes, and what follows drives the steps. A shorter input
    // gives a shorter file and leaves no steps to run.
    const std::vector<std::uint8_t> record = input.ConsumeBytes<std::uint8_t>(GIBO_RECORD_SIZE);
    fuzzing::write_save_file(GIBO_FILE_PREFIX + std::to_string(kSlot) + ".dat", record);
    // No screen has been opened yet, so there is nothing to close on this path.
    if (!giboRead(kSlot))
        return 0;
    // The slot is set before the screen is created, and the colour below can be asked for only
    // because giboRead has loaded the record.
    ex_cSelectIdx = kSlot;
    fuzzing::open_game_screen(PLAY_TYPE_REPLAY, static_cast<std::int8_t>(giboRecordedColor()));
    engine::Director& director = fuzzing::offscreen_director();
    for (int i = 0; i < kMaxSteps && input.remaining_bytes() > 0; ++i) {
        switch (input.ConsumeEnum<Step>()) {
        case Step::Control:
            fuzzing::tap_button(input.PickValueInArray(kControls));
            break;
        case Step::Frames:
            for (int frames = input.ConsumeIntegralInRange(1, kMaxFramesPerStep); frames > 0; --frames)
                director.step_frame();
            break;
        case Step::Back:
            director.back_key();
            break;
        }
    }
    fuzzing::close_screen();
    return 0;
}
