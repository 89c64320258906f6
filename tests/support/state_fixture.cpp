#include "state_fixture.h"

#include "state/gibo_files.h"
#include "state/save_files.h"
#include "state/shared_state.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>

#include <unistd.h>

namespace {

// One variable's bytes and where they live.
struct SavedBytes {
    std::span<std::byte> live;
    std::vector<std::byte> saved;
};

template <typename T>
SavedBytes bytes_of(T& variable)
{
    return {std::as_writable_bytes(std::span(&variable, 1)), {}};
}

std::vector<SavedBytes>& snapshot()
{
    static std::vector<SavedBytes> variables = {
        bytes_of(ex_cPlayType),     bytes_of(ex_cPlayer1),      bytes_of(ex_cPlayer2),
        bytes_of(ex_cAiLevel),      bytes_of(ex_cPlayer2Class), bytes_of(ex_szPlayer1Flag),
        bytes_of(ex_szPlayer2Flag), bytes_of(ex_cInfo),         bytes_of(ex_nUndoItem),
        bytes_of(ex_cGameInfo),     bytes_of(ex_nPlayer1Win),   bytes_of(ex_nPlayer1Lose),
        bytes_of(ex_nPlayer1Draw),  bytes_of(ex_nAIScore),      bytes_of(ex_cLocalGame),
        bytes_of(ex_cAchieve),      bytes_of(ex_cGiboName),     bytes_of(ex_ucGibo),
        bytes_of(ex_cSelectIdx),    bytes_of(ex_cLanguage),     bytes_of(ex_szVername),
        bytes_of(ex_cLogin),        bytes_of(ex_cRewardAdLoad), bytes_of(ex_bRewardAdUndo),
        bytes_of(ex_bCall),         bytes_of(ex_bFirst),        bytes_of(ex_cMsg),
        bytes_of(ex_fScreenScaleX), bytes_of(ex_fScreenScaleY),
    };
    return variables;
}

std::string* const PATH_STRINGS[] = {
    &g_strInfoName, &g_strGameInfoName, &g_strLocalName, &g_strAchieveName, &g_strGiboName, &g_strChessGibo,
};

class LoadTimeState : public testing::Environment {
public:
    void SetUp() override { rememberLoadTimeState(); }
};

[[maybe_unused]] testing::Environment* const g_pLoadTimeState =
    testing::AddGlobalTestEnvironment(new LoadTimeState);

}  // namespace

void rememberLoadTimeState()
{
    for (SavedBytes& variable : snapshot())
        variable.saved.assign(variable.live.begin(), variable.live.end());
}

void restoreLoadTimeState()
{
    for (SavedBytes& variable : snapshot())
        std::ranges::copy(variable.saved, variable.live.begin());
    for (std::string* path : PATH_STRINGS)
        path->clear();
    setSaveDirectory("");
}

void SaveDirTest::SetUp()
{
    restoreLoadTimeState();
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            (std::string("tidemark-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    setSaveDirectory(m_dir.string());
}

void SaveDirTest::TearDown()
{
    std::filesystem::remove_all(m_dir);
    restoreLoadTimeState();
}

std::vector<std::uint8_t> SaveDirTest::file_bytes(const std::string& fileName) const
{
    std::ifstream file(m_dir / fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void SaveDirTest::write_file(const std::string& fileName, const std::vector<std::uint8_t>& bytes) const
{
    std::ofstream file(m_dir / fileName, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> SaveDirTest::file_names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir))
        names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}
