#include <gtest/gtest.h>

#include <memory>

#include "scratch_directory.h"
#include "state/save_files.h"

namespace {

// The pause popup saves the sound switches. Save paths are fixed once, at
// start-up's first read, so one directory serves the whole run.
class SaveDirectory : public testing::Environment {
public:
    void SetUp() override
    {
        m_pDirectory = std::make_unique<test_support::ScratchDirectory>();
        setSaveDirectory(m_pDirectory->path());
        fillSavePath(g_strInfoName, INFO_FILE_NAME);
    }
    void TearDown() override { m_pDirectory.reset(); }

private:
    std::unique_ptr<test_support::ScratchDirectory> m_pDirectory;
};

[[maybe_unused]] testing::Environment* const g_pSaveDirectory = testing::AddGlobalTestEnvironment(new SaveDirectory);

}  // namespace
