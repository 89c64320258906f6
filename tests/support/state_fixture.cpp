/*
 * Ties the load-time snapshot to googletest and gives each SaveDirTest a directory of its own. The
 * global environment takes the snapshot before the first test, so the fixture can restore from it.
 * The file helpers use plain streams, independent of the save code.
 */
#include "state_fixture.h"

#include "state/save_files.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>

#include <unistd.h>

namespace {

class LoadTimeState : public testing::Environment {
public:
    void SetUp() override { rememberLoadTimeState(); }
};

// Registered during static initialisation, before RUN_ALL_TESTS; googletest owns the object and
// deletes it.
[[maybe_unused]] testing::Environment* const g_pLoadTimeState =
    testing::AddGlobalTestEnvironment(new LoadTimeState);

}  // namespace

void SaveDirTest::SetUp()
{
    restoreLoadTimeState();
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps test programs running in parallel out of each other's directories.
    m_dir = std::filesystem::temp_directory_path() /
            (std::string("tidemark-") + info->test_suite_name() + "-" + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    // Must follow the restore above, which resets the save directory.
    setSaveDirectory(m_dir.string());
}

void SaveDirTest::TearDown()
{
    std::filesystem::remove_all(m_dir);
    restoreLoadTimeState();
}

std::vector<std::uint8_t> SaveDirTest::file_bytes(const std::string& fileName) const
{
    // A file that cannot be opened reads as an empty vector, just like an empty file.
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
    // directory_iterator gives no fixed order, so sorting makes the result comparable.
    std::ranges::sort(names);
    return names;
}
