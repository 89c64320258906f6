#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// FIFOs put where files are expected. Nobody writes to them, so a reader
// that opens one the ordinary way waits for ever.
class FifosInPlace {
public:
    explicit FifosInPlace(std::vector<std::string> paths) : m_vPaths(std::move(paths))
    {
        for (const std::string& path : m_vPaths) {
            std::error_code error;
            std::filesystem::remove(path, error);
            ::mkfifo(path.c_str(), 0600);
        }
    }
    ~FifosInPlace()
    {
        for (const std::string& path : m_vPaths)
            ::unlink(path.c_str());
    }
    FifosInPlace(const FifosInPlace&) = delete;
    FifosInPlace& operator=(const FifosInPlace&) = delete;

    // Runs `work`; true when it ended within `limit`. Otherwise a reader is
    // stuck on a FIFO: it is freed (a writer comes and goes at once), so the
    // test fails instead of hanging.
    bool finishes_within(const std::function<void()>& work, std::chrono::seconds limit) const
    {
        std::packaged_task<void()> task(work);
        std::future<void> done = task.get_future();
        std::thread runner(std::move(task));
        const bool bInTime = done.wait_for(limit) == std::future_status::ready;
        while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            release_readers();
        runner.join();
        return bInTime;
    }

    static bool is_fifo(const std::string& path)
    {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
    }

private:
    void release_readers() const
    {
        for (const std::string& path : m_vPaths) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }

    std::vector<std::string> m_vPaths;
};

}  // namespace test_support
