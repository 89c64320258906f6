/*
 * Checks that a text is an http or https address and hands it to a launcher program as a single
 * argument, with no shell between. The launcher runs as a child process while a detached thread
 * waits for it, so the caller is not held up. Success means that the launcher was started, not
 * that a page opened.
 */
#include "web_browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <thread>

extern char** environ;

namespace tidemark {
namespace {

// Keep these in lower case: the comparison lowers the given text but not the prefix.
constexpr std::array<std::string_view, 2> kWebSchemes{"http://", "https://"};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char wanted, char given) { return std::tolower(static_cast<unsigned char>(given)) == wanted; });
}

}  // namespace

bool is_web_address(std::string_view url)
{
    const auto scheme = std::find_if(kWebSchemes.begin(), kWebSchemes.end(),
                                     [url](std::string_view prefix) { return starts_with_ignoring_case(url, prefix); });
    // An address needs a host after the scheme ("https:///terms" has none).
    constexpr std::string_view kHostEnds = "/:?#";
    if (scheme == kWebSchemes.end() || url.size() == scheme->size() ||
        kHostEnds.find(url[scheme->size()]) != std::string_view::npos)
        return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 text, pass instead of counting
        // as negative.
        return byte <= ' ' || byte == 0x7F;
    });
}

bool open_in_browser(const std::string& url, const std::string& launcher)
{
    if (!is_web_address(url))
        return false;
    // argv needs writable characters, hence the copies.
    std::string program = launcher;
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        return false;
    // The launcher hands over to the browser and ends; reap it without
    // holding up the frame.
    std::thread([pid] {
        // The pid is captured by value because this function may return long before the launcher
        // ends.
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace tidemark
