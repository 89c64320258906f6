/*
 * Keeps one maker function and the single object it made: makeHostedApplication replaces that
 * object, and hostedApplication lends it while ownership stays here.
 */
#include "bridge/application_hook.h"

namespace {

ApplicationMaker g_pApplicationMaker = nullptr;
std::unique_ptr<HostedApplication> g_pApplication;

}  // namespace

void setApplicationMaker(ApplicationMaker maker)
{
    g_pApplicationMaker = maker;
}

void makeHostedApplication()
{
    g_pApplication.reset();
    if (g_pApplicationMaker)
        g_pApplication = g_pApplicationMaker();
}

HostedApplication* hostedApplication()
{
    return g_pApplication.get();
}
