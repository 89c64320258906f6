#include "state_fixture.h"

#include "bridge/application_hook.h"

// HotSpot uses SIGSEGV for its own checks and keeps memory until exit; let it.
#if defined(__SANITIZE_ADDRESS__)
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

// Counts the application objects the library's load hook makes.
class TestApplication final : public HostedApplication {
public:
    TestApplication() { ++s_nMade; }
    static int s_nMade;
};
int TestApplication::s_nMade = 0;

}  // namespace

int madeApplications()
{
    return TestApplication::s_nMade;
}

int main(int argc, char** argv)
{
    rememberLoadTimeState();
    setApplicationMaker([]() -> std::unique_ptr<HostedApplication> { return std::make_unique<TestApplication>(); });
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
