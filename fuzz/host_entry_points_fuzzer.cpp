// The host's entry points with whatever arguments a host might pass: by name
// with textual arguments as a script writes them, and straight to the
// setters with raw bytes and integers as the JNI layer hands them over.
#include "bridge/host_setters.h"
#include "bridge/message_queue.h"
#include "fuzz_support.h"
#include "host_entry_points.h"
#include "state/save_files.h"

namespace {

constexpr std::size_t kMaxArguments = 8;
constexpr std::size_t kMaxArgumentLength = 40;
constexpr std::size_t kMaxCalls = 16;

enum class Call { ByName, CountryLanguageVersion, PlayMessage, RewardUndo, Achievement, SavedData, kMaxValue = SavedData };

std::vector<char> take_bytes(FuzzedDataProvider& input)
{
    const std::string text = input.ConsumeRandomLengthString(kMaxArgumentLength);
    return {text.begin(), text.end()};
}

void call_by_name(FuzzedDataProvider& input)
{
    const std::string name = input.ConsumeRandomLengthString(kMaxArgumentLength);
    std::vector<std::string> args(input.ConsumeIntegralInRange<std::size_t>(0, kMaxArguments));
    for (std::string& arg : args)
        arg = input.ConsumeRandomLengthString(kMaxArgumentLength);
    tidemark::call_host_entry_point(name, args);
}

void call_setter(Call call, FuzzedDataProvider& input)
{
    switch (call) {
    case Call::ByName:
        call_by_name(input);
        return;
    case Call::CountryLanguageVersion: {
        const std::vector<char> country = take_bytes(input);
        const std::vector<char> language = take_bytes(input);
        const std::vector<char> version = take_bytes(input);
        setCountryLangVername(country, language, version);
        return;
    }
    case Call::PlayMessage: {
        const std::vector<char> message = take_bytes(input);
        setMultiPlayMessage(message.data(), static_cast<int>(message.size()));
        return;
    }
    case Call::RewardUndo:
        setRewardAdUndo(input.ConsumeIntegral<int>());
        return;
    case Call::Achievement:
        setAchievement(input.ConsumeIntegral<int>());
        return;
    case Call::SavedData: {
        const int wins = input.ConsumeIntegral<int>();
        const int losses = input.ConsumeIntegral<int>();
        const int draws = input.ConsumeIntegral<int>();
        const int score = input.ConsumeIntegral<int>();
        const int undo = input.ConsumeIntegral<int>();
        const std::vector<char> block = take_bytes(input);
        setSavedData(wins, losses, draws, score, undo, block.data(), static_cast<int>(block.size()));
        return;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzzing::start_case();
    // The toast of a reward is drawn by the engine, which a host's calls
    // always find running.
    fuzzing::offscreen_director();
    loadSavedState();
    clearCommonMsg();
    FuzzedDataProvider input(data, size);
    for (std::size_t i = 0; i < kMaxCalls && input.remaining_bytes() > 0; ++i)
        call_setter(input.ConsumeEnum<Call>(), input);
    // What the setters stored must read back as it was written.
    if (!infoRead() || !infoGameRead() || !infoAchieveRead())
        __builtin_trap();
    return 0;
}
