#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Remembers every shared variable as the library left it at load time; done
// once before any test runs by a test environment of this fixture.
void rememberLoadTimeState();
// Puts every shared variable, path string and the save directory back to
// their load-time values.
void restoreLoadTimeState();

// Each test starts from load-time state with an empty save directory of its
// own, which it removes afterwards.
class SaveDirTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path_of(const std::string& fileName) const { return (m_dir / fileName).string(); }
    std::vector<std::uint8_t> file_bytes(const std::string& fileName) const;
    void write_file(const std::string& fileName, const std::vector<std::uint8_t>& bytes) const;
    bool file_exists(const std::string& fileName) const { return std::filesystem::exists(m_dir / fileName); }
    // Files in the directory, temporaries included.
    std::vector<std::string> file_names() const;

    std::filesystem::path m_dir;
};
