#include "jvm_host.h"

#include "engine/services/event_log.h"

#include <mutex>

// gcc names AddressSanitizer builds by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define TIDEMARK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TIDEMARK_UNDER_ASAN 1
#endif
#endif

// HotSpot uses SIGSEGV for its own checks and keeps memory until exit; let it.
#if defined(TIDEMARK_UNDER_ASAN)
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=1";
}
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libjvm.so\nleak:libjli.so\nleak:libjava.so\n";
}
#endif

namespace {

std::mutex g_logMutex;
std::vector<std::string> g_vLoggedLines;

}  // namespace

std::vector<std::string> logged_lines()
{
    const std::lock_guard lock(g_logMutex);
    return g_vLoggedLines;
}

int main(int argc, char** argv)
{
    rememberLoadTimeState();
    // Listening before the JVM loads the library hears its load-time warnings.
    engine::set_event_sink([](std::string_view line) {
        const std::lock_guard lock(g_logMutex);
        g_vLoggedLines.emplace_back(line);
    });
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
