#include "desktop_host.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "bridge/host_calls.h"
#include "bridge/host_setters.h"
#include "bridge/promotion_entry_points.h"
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
constexpr const char* kCatalogueIdKind = "AOS_PACKAGE";
constexpr const char* kCatalogueImageType = "png";
constexpr const char* kCatalogueExtra = "desktop";
constexpr int kCatalogueColumnLayout = 1;
// What watching the desktop's stand-in rewarded advert grants, and how long
// it "plays" (game seconds).
constexpr int kRewardUndoItems = 3;
constexpr float kRewardAdvertSeconds = 1.0f;

// Calls a phone's host answers out of the player's sight (adverts, analytics,
// unlocking achievements, the cloud copy): the log line is all.
constexpr std::array<std::pair<const char*, const char*>, 12> kLoggedOnly{{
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

struct PhoneOnlyCall {
    const char* method;
    const char* signature;
    const char* toast;
};

// Buttons whose call opens something only the phone has (its game services,
// its share sheet, pages whose addresses only the phone's host knows): the
// desktop says what would happen instead of answering with a click alone.
constexpr std::array<PhoneOnlyCall, 8> kPhoneOnly{{
    {"doLeaderboards", kNoArguments, "Opens the leaderboard on a phone"},
    {"doAchievement", kNoArguments, "Opens the achievements on a phone"},
    {"doHomepageCall", kNoArguments, "Opens the maker's home page on a phone"},
    {"doFacebookQuenlab", kNoArguments, "Opens the maker's community page on a phone"},
    {"doYoutubeQuenlab", kNoArguments, "Opens the maker's video channel on a phone"},
    {"doEtcLink", kNoArguments, "Shares the game on a phone"},
    {"doHelp", kNoArguments, "Opens customer support on a phone"},
    {"doWikipedia", "(I)V", "Opens the rules of chess on a phone"},
}};
// Signing in and out of a phone's game services.
constexpr std::array<std::pair<const char*, const char*>, 2> kGameServiceCalls{{
    {"doMultiLogin", "Signs in to the game services on a phone"},
    {"doMultiLogout", "Signs out of the game services on a phone"},
}};
constexpr const char* kStorePageToast = "Opens the store page on a phone";
constexpr const char* kWebPageToast = "Opens the page in a browser on a phone";

const std::string& text_argument(Arguments args)
{
    return std::get<std::string>(args.front());
}

// The desktop has no game services to sign in to: the player stays signed
// out. A phone's services answer later, through setGooPlayMessage, and never
// from inside the call, so the answer waits for the main thread's next frame;
// it also gives the popup its sign-in button back.
void report_signed_out()
{
    engine::post_to_main_thread([] {
        const char message[] = {kSignInMessage, 0};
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

// Opens `url` where the desktop can, else shows what the phone would do.
void open_or_tell(const DesktopHostSetup& setup, const std::string& url, const char* toast)
{
    if (!setup.openLink(url))
        setup.showToast(toast);
}

void add_activity_methods(engine::TableHostBridge& bridge, const DesktopHostSetup& setup)
{
    const auto add = [&bridge](const char* method, const char* signature, engine::TableHostBridge::Handler handler) {
        bridge.add(HOST_ACTIVITY_CLASS, method, signature, std::move(handler));
    };
    for (const auto& [method, signature] : kLoggedOnly)
        add(method, signature, [](Arguments) { return HostValue{}; });
    for (const PhoneOnlyCall& call : kPhoneOnly) {
        add(call.method, call.signature, [showToast = setup.showToast, toast = call.toast](Arguments) {
            showToast(toast);
            return HostValue{};
        });
    }
    add("doGameCall", kTextArgument, [setup](Arguments args) {
        open_or_tell(setup, kStorePage + text_argument(args), kStorePageToast);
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
    for (const auto& [method, toast] : kGameServiceCalls) {
        add(method, kNoArguments, [showToast = setup.showToast, toast = toast](Arguments) {
            showToast(toast);
            report_signed_out();
            return HostValue{};
        });
    }
}

void add_consent_methods(engine::TableHostBridge& bridge, const DesktopHostSetup& setup)
{
    const auto answer = [](std::string text) {
        return [text = std::move(text)](Arguments) { return HostValue{text}; };
    };
    const auto open_url = [setup](Arguments args) {
        open_or_tell(setup, text_argument(args), kWebPageToast);
        return HostValue{};
    };
    bridge.add(kGdprClass, "gdpr_getCountry", kTextResult, answer(setup.country));
    bridge.add(kGdprClass, "gdpr_openUrl", kTextArgument, open_url);
    bridge.add(kAgreeClass, "agm_getLanguage", kTextResult, answer(setup.language));
    bridge.add(kAgreeClass, "agm_getPackage", kTextResult, answer(kPackageName));
    bridge.add(kAgreeClass, "agm_openUrl", kTextArgument, open_url);
}

}  // namespace

void report_catalogue(const std::string& country)
{
    const MoreSetReport report{kCatalogueIdKind, kCatalogueImageType, country, std::string(kPackageName),
                               kCatalogueExtra, kCatalogueColumnLayout, 0};
    engine::post_to_main_thread([report] { reportMoreSet(report); });
}

std::unique_ptr<engine::TableHostBridge> make_desktop_host(DesktopHostSetup setup)
{
    auto bridge = std::make_unique<engine::TableHostBridge>();
    add_activity_methods(*bridge, setup);
    add_consent_methods(*bridge, setup);
    return bridge;
}

}  // namespace tidemark
