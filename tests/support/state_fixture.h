#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "load_time_state.h"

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
