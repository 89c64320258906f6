#include "desktop_host.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "bridge/host_calls.h"
#include "bridge/host_setters.h"
#include "engine/core/director.h"
#include "engine/core/main_thread.h"

namespace tidemark {
namespace {

using engine::HostValue;
using Arguments = std::span<const HostValue>;

constexpr const char* kGdprClass = "com/quenlab/util/GdprManager";
constexpr const char* kAgreeClass = "com/quenlab/util/AgreeManager";
constexpr const char* kNoArguments = "()V";
constexpr const char* kTextArgument = "(Ljava/lang/String;)V";
constexpr const char* kTextResult = "()Ljava/lang/String;";
constexpr const char* kStorePage = "https://play.google.com/store/apps/details?id=";
constexpr char kSignInMessage = 'g';
// What watching the desktop's stand-in rewarded advert grants, and how long
// it "plays" (game seconds).
constexpr int kRewardUndoItems = 3;
constexpr float kRewardAdvertSeconds = 1.0f;

// Calls a phone's host answers only by doing something the desktop has no
// counterpart for (adverts, analytics, achievements): the log line is all.
constexpr std::array<std::pair<const char*, const char*>, 14> kLoggedOnly{{
    {"doLeaderboards", kNoArguments},
    {"doAchievement", kNoArguments},
    {"dofirstAi", kNoArguments},
    {"dofirstMulti", kNoArguments},
    {"dofirstGibo", kNoArguments},
    {"doAiSavedData", "(IIIIII[B)V"},
    {"doWinSavedData", "(IIIII[B)V"},
    {"doLoseSavedData", "(IIIII[B)V"},
    {"doBannerAdOn", kNoArguments},
    {"doMiddleAdOn", kNoArguments},
    {"doAllAdOff", kNoArguments},
    {"doFullAdOn", kNoArguments},
    {"doExit", kNoArguments},
    {"doFirebaseAnalytics", kTextArgument},
}};

// Pages whose address only the phone's host knows; the desktop names them.
constexpr std::array<std::pair<const char*, const char*>, 6> kNamedLinks{{
    {"doHomepageCall", kNoArguments},
    {"doFacebookQuenlab", kNoArguments},
    {"doYoutubeQuenlab", kNoArguments},
    {"doEtcLink", kNoArguments},
    {"doHelp", kNoArguments},
    {"doWikipedia", "(I)V"},
}};

const std::string& text_argument(Arguments args)
{
    return std::get<std::string>(args.front());
}

// A sign-in or sign-out that always succeeds. The phone's game services
// answer later, through setGooPlayMessage, and never from inside the call:
// the answer waits for the main thread's next frame.
void report_sign_in(bool bSignedIn)
{
    engine::post_to_main_thread([bSignedIn] {
        const char message[] = {kSignInMessage, static_cast<char>(bSignedIn ? 1 : 0)};
        setMultiPlayMessage(message, sizeof message);
    });
}

// The advert is watched to its end a moment later; then the next one is ready.
void grant_reward_later()
{
    engine::Director* pDirector = engine::Director::current();
    if (!pDirector)
        return;
    pDirector->overlay().schedule_once(
        [](float) {
            setRewardAdUndo(kRewardUndoItems);
            setRewardAdLoaded();
        },
        kRewardAdvertSeconds);
}

void add_activity_methods(engine::TableHostBridge& bridge, const DesktopHostSetup& setup)
{
    const auto add = [&bridge](const char* method, const char* signature, engine::TableHostBridge::Handler handler) {
        bridge.add(HOST_ACTIVITY_CLASS, method, signature, std::move(handler));
    };
    for (const auto& [method, signature] : kLoggedOnly)
        add(method, signature, [](Arguments) { return HostValue{}; });
    for (const auto& [method, signature] : kNamedLinks) {
        add(method, signature, [openLink = setup.openLink, method](Arguments) {
            openLink(method);
            return HostValue{};
        });
    }
    add("doGameCall", kTextArgument, [openLink = setup.openLink](Arguments args) {
        openLink(kStorePage + text_argument(args));
        return HostValue{};
    });
    add("doToastMessage", kTextArgument, [showToast = setup.showToast](Arguments args) {
        showToast(text_argument(args));
        return HostValue{};
    });
    add("doRewardAdOn", kNoArguments, [](Arguments) {
        grant_reward_later();
        return HostValue{};
    });
    add("doMultiLogin", kNoArguments, [](Arguments) {
        report_sign_in(true);
        return HostValue{};
    });
    add("doMultiLogout", kNoArguments, [](Arguments) {
        report_sign_in(false);
        return HostValue{};
    });
}

void add_consent_methods(engine::TableHostBridge& bridge, const DesktopHostSetup& setup)
{
    const auto answer = [](std::string text) {
        return [text = std::move(text)](Arguments) { return HostValue{text}; };
    };
    const auto open_url = [openLink = setup.openLink](Arguments args) {
        openLink(text_argument(args));
        return HostValue{};
    };
    bridge.add(kGdprClass, "gdpr_getCountry", kTextResult, answer(setup.country));
    bridge.add(kGdprClass, "gdpr_openUrl", kTextArgument, open_url);
    bridge.add(kAgreeClass, "agm_getLanguage", kTextResult, answer(setup.language));
    bridge.add(kAgreeClass, "agm_getPackage", kTextResult, answer(kPackageName));
    bridge.add(kAgreeClass, "agm_openUrl", kTextArgument, open_url);
}

}  // namespace

std::unique_ptr<engine::TableHostBridge> make_desktop_host(DesktopHostSetup setup)
{
    auto bridge = std::make_unique<engine::TableHostBridge>();
    add_activity_methods(*bridge, setup);
    add_consent_methods(*bridge, setup);
    return bridge;
}

}  // namespace tidemark
