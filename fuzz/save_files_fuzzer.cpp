// The save files read at start-up, each present or missing and of any
// length and content, then the main menu that shows what they hold.
#include <array>
#include <cstring>

#include "fuzz_support.h"
#include "screens/menu_scene.h"
#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"

namespace {

struct SaveFile {
    const char* name;
    std::size_t size;  // the size written; damaged files may have any other
};

constexpr std::array<SaveFile, 5> kSaveFiles{{
    {INFO_FILE_NAME, INFO_RECORD_SIZE},
    {GAME_INFO_FILE_NAME, GAME_INFO_RECORD_SIZE},
    {LOCAL_GAME_FILE_NAME, LOCAL_GAME_FILE_SIZE},
    {ACHIEVE_FILE_NAME, ACHIEVE_RECORD_SIZE},
    {GIBO_NAME_FILE_NAME, GIBO_NAME_RECORD_SIZE},
}};
constexpr int kMenuFrames = 5;

template <std::size_t N>
std::array<std::int8_t, N> copy_of(const std::int8_t (&record)[N])
{
    std::array<std::int8_t, N> copy{};
    std::memcpy(copy.data(), record, N);
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::start_case();
    FuzzedDataProvider input(data, size);
    for (const SaveFile& file : kSaveFiles) {
        if (!input.ConsumeBool())
            continue;
        const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(
            input.ConsumeIntegralInRange<std::size_t>(0, file.size + 2));
        fuzzing::write_save_file(file.name, bytes);
    }
    loadSavedState();

    // What was loaded is saved again unchanged.
    const auto info = copy_of(ex_cInfo);
    const auto gameInfo = copy_of(ex_cGameInfo);
    const auto achieve = copy_of(ex_cAchieve);
    if (!infoWrite() || !infoGameWrite() || !infoAchieveWrite() || !infoRead() || !infoGameRead() ||
        !infoAchieveRead())
        __builtin_trap();
    if (info != copy_of(ex_cInfo) || gameInfo != copy_of(ex_cGameInfo) || achieve != copy_of(ex_cAchieve))
        __builtin_trap();

    engine::Director& director = fuzzing::offscreen_director();
    director.run_with_scene(MenuScene::createScene());
    for (int frame = 0; frame < kMenuFrames; ++frame)
        director.step_frame();
    fuzzing::close_screen();
    return 0;
}
