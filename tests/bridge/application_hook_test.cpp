/*
 * Checks that making the hosted application again destroys the old object before its successor is
 * constructed, and that no application exists without a maker. A counting application writes its
 * construction and destruction into one shared event list, which the test compares after each
 * stage.
 */
#include <gtest/gtest.h>

#include "bridge/application_hook.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_vEvents;

class CountedApplication final : public HostedApplication {
public:
    // Pre-increment makes the first object number 1, so the log can tell the destroyed instance
    // from the one that replaced it.
    CountedApplication() : m_nNumber(++s_nMade) { g_vEvents.push_back("make " + std::to_string(m_nNumber)); }
    ~CountedApplication() override { g_vEvents.push_back("destroy " + std::to_string(m_nNumber)); }

    static int s_nMade;

private:
    int m_nNumber;
};
int CountedApplication::s_nMade = 0;

std::unique_ptr<HostedApplication> make_counted()
{
    return std::make_unique<CountedApplication>();
}

TEST(ApplicationHook, EachLoadReplacesThePreviousApplication)
{
    makeHostedApplication();
    EXPECT_EQ(hostedApplication(), nullptr) << "no maker registered yet";

    setApplicationMaker(make_counted);
    makeHostedApplication();
    makeHostedApplication();

    EXPECT_NE(hostedApplication(), nullptr);
    // The old object goes before the new one is made.
    EXPECT_EQ(g_vEvents, (std::vector<std::string> {"make 1", "destroy 1", "make 2"}));

    setApplicationMaker(nullptr);
    makeHostedApplication();
    EXPECT_EQ(hostedApplication(), nullptr);
    EXPECT_EQ(g_vEvents.back(), "destroy 2");
}

}  // namespace
