#include "engine/services/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <mutex>

namespace engine {
namespace {

namespace fs = std::filesystem;

// A temporary copy is named after its target: "NAME.tmp-" and six letters or
// digits made unique by mkstemp.
constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr std::string_view kUniqueTemplate = "XXXXXX";

bool is_temporary_copy_name(std::string_view name)
{
    const std::size_t infix = name.rfind(kTemporaryInfix);
    if (infix == std::string_view::npos || infix == 0)
        return false;
    const std::string_view unique = name.substr(infix + kTemporaryInfix.size());
    return unique.size() == kUniqueTemplate.size() &&
           std::all_of(unique.begin(), unique.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

struct FileState {
    std::mutex mutex;
    std::string writableDirectory;
    std::vector<std::string> searchPath;
    WriteFault writeFault;
    std::function<void()> changeHook;
};

FileState& file_state()
{
    static FileState state;
    return state;
}

void file_changed()
{
    std::function<void()> hook;
    {
        FileState& state = file_state();
        const std::lock_guard lock(state.mutex);
        hook = state.changeHook;
    }
    if (hook)
        hook();
}

std::string with_trailing_slash(std::string directory)
{
    if (directory.empty() || directory.back() != '/')
        directory.push_back('/');
    return directory;
}

// Writes all of `contents` to `fd`, riding out short writes and signals.
bool write_all(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, since retrying without progress could loop forever.
        if (written <= 0)
            return false;
        // Drops what was written: after 4 of 10 bytes the next call starts at the fifth.
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

int injected_write_fault(const std::string& path)
{
    WriteFault fault;
    {
        FileState& state = file_state();
        const std::lock_guard lock(state.mutex);
        fault = state.writeFault;
    }
    return fault ? fault(path) : 0;
}

bool write_contents(int fd, const std::string& path, std::string_view contents)
{
    if (const int fault = injected_write_fault(path)) {
        errno = fault;
        return false;
    }
    return write_all(fd, contents) && ::fsync(fd) == 0;
}

// Fills a fresh temporary file beside the target and makes it durable before
// it may replace the target. Returns the temporary's path, or nullopt (with
// nothing left behind) on failure.
std::optional<std::string> write_temporary_beside(const std::string& path, std::string_view contents)
{
    std::string temporary = path + std::string(kTemporaryInfix) + std::string(kUniqueTemplate);
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return std::nullopt;
    const bool written = write_contents(fd, path, contents);
    const bool closed = ::close(fd) == 0;
    if (written && closed)
        return temporary;
    ::unlink(temporary.c_str());
    return std::nullopt;
}

// A rename is only durable once its directory is: without this a power loss
// can bring back the old file, or none, after a write reported done.
void sync_directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Some file systems cannot sync a directory (EINVAL); the file itself is
    // already on disk, so the write stands.
    ::fsync(fd);
    ::close(fd);
}

// Reads from `fd` until end of file or `maxBytes`; nullopt on a read error.
std::optional<std::string> read_up_to(int fd, std::size_t maxBytes)
{
    constexpr std::size_t kChunkBytes = 64 * 1024;
    std::string contents;
    char chunk[kChunkBytes];
    while (contents.size() < maxBytes) {
        const ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, maxBytes - contents.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        contents.append(chunk, static_cast<std::size_t>(got));
    }
    return contents;
}

}  // namespace

bool set_writable_directory(const std::string& directory)
{
    if (directory.empty())
        return false;
    std::error_code error;
    fs::create_directories(directory, error);
    // This check decides, not the error from creating: a directory that already exists is fine,
    // while a plain file of that name is refused.
    if (!fs::is_directory(directory, error))
        return false;
    FileState& state = file_state();
    const std::lock_guard lock(state.mutex);
    state.writableDirectory = with_trailing_slash(directory);
    return true;
}

std::string writable_directory()
{
    FileState& state = file_state();
    const std::lock_guard lock(state.mutex);
    return state.writableDirectory;
}

void set_asset_search_path(std::vector<std::string> directories)
{
    // Slashes are added once here, so full_path_for() can simply join the two parts.
    for (std::string& directory : directories)
        directory = with_trailing_slash(std::move(directory));
    FileState& state = file_state();
    const std::lock_guard lock(state.mutex);
    state.searchPath = std::move(directories);
}

std::vector<std::string> asset_search_path()
{
    FileState& state = file_state();
    const std::lock_guard lock(state.mutex);
    return state.searchPath;
}

std::string full_path_for(std::string_view relativePath)
{
    if (relativePath.empty() || relativePath.front() == '/')
        return std::string(relativePath);
    // Walks a copy of the list, so another thread may replace the search path meanwhile. With "a/"
    // and "b/" both holding x.png, the result is "a/x.png".
    for (const std::string& directory : asset_search_path()) {
        std::string candidate = directory + std::string(relativePath);
        if (is_file(candidate))
            return candidate;
    }
    return std::string(relativePath);
}

bool is_file(const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool is_directory(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

std::optional<std::string> read_file(const std::string& path, std::size_t maxBytes)
{
    // Non-blocking, so that a FIFO in the file's place cannot hold the open;
    // the type is then checked on what was opened, not on the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<std::string> contents;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        contents = read_up_to(fd, maxBytes);
    ::close(fd);
    return contents;
}

void set_file_change_hook(std::function<void()> hook)
{
    FileState& state = file_state();
    const std::lock_guard lock(state.mutex);
    state.changeHook = std::move(hook);
}

bool write_file_atomically(const std::string& path, std::string_view contents)
{
    if (path.empty() || is_directory(path))
        return false;
    const std::optional<std::string> temporary = write_temporary_beside(path, contents);
    if (!temporary)
        return false;
    if (::rename(temporary->c_str(), path.c_str()) != 0) {
        ::unlink(temporary->c_str());
        return false;
    }
    sync_directory_of(path);
    file_changed();
    return true;
}

bool remove_file(const std::string& path)
{
    std::error_code error;
    const bool bRemoved = fs::remove(path, error);
    if (bRemoved)
        file_changed();
    return !fs::exists(path, error);
}

void set_write_fault(WriteFault fault)
{
    FileState& state = file_state();
    const std::lock_guard lock(state.mutex);
    state.writeFault = std::move(fault);
}

// Must not run while write_file_atomically() is busy in the same directory: its live temporary
// matches the pattern, and losing it makes the rename fail.
int remove_temporary_leftovers(const std::string& directory)
{
    std::error_code error;
    int removed = 0;
    // The error_code overloads keep this from throwing; a directory that cannot be opened gives 0.
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        // Separate from the loop's error, so one troublesome entry does not end the scan.
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || !is_temporary_copy_name(it->path().filename().string()))
            continue;
        if (fs::remove(it->path(), entryError))
            ++removed;
    }
    return removed;
}

}  // namespace engine
