#include "bridge/application_hook.h"
#include "screens/app_delegate.h"

// Makes the application object when a host loads the library. The library
// links this file whole, since nothing refers to it.
namespace {

std::unique_ptr<HostedApplication> makeApplication()
{
    return std::make_unique<AppDelegate>();
}

const bool s_bApplicationMakerSet = (setApplicationMaker(&makeApplication), true);

}  // namespace
