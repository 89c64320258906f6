/*
 * Turns plain function calls from the core into static calls on the host's classes, made through
 * engine::host_bridge(). A wrapper picks a HostMethod, and call_host uses it as an index into
 * HOST_METHODS to find the class, name and signature; the arguments must match that signature in
 * number, order and type. The calls that carry progress read the shared state globals at the
 * moment of the call, so those must be up to date first. A method the host lacks raises no error
 * here: void wrappers drop the result and text wrappers return an empty string. checkHostMethods
 * is how to find such gaps without making the calls.
 */
#include "bridge/host_calls.h"

#include "engine/host/host_bridge.h"
#include "state/shared_state.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>

namespace {

// Every host method the core calls, by name and signature.
enum class HostMethod {
    // The values double as row numbers of HOST_METHODS, so a new one needs its row at the same
    // position in the table.
    GameCall,
    HomepageCall,
    FacebookQuenlab,
    YoutubeQuenlab,
    EtcLink,
    Help,
    Wikipedia,
    MultiLogin,
    MultiLogout,
    Leaderboards,
    Achievement,
    FirstAi,
    FirstMulti,
    FirstGibo,
    AiSavedData,
    WinSavedData,
    LoseSavedData,
    BannerAdOn,
    MiddleAdOn,
    AllAdOff,
    FullAdOn,
    RewardAdOn,
    Exit,
    ToastMessage,
    FirebaseAnalytics,
    GdprGetCountry,
    GdprOpenUrl,
    AgreeGetLanguage,
    AgreeGetPackage,
    AgreeOpenUrl,
};

struct HostMethodEntry {
    HostMethod method;
    const char* className;
    const char* name;
    const char* signature;
};

constexpr const char* NO_ARGS = "()V";
constexpr const char* TEXT_ARG = "(Ljava/lang/String;)V";
// Five ints, then a byte array, returning nothing; call_saved_data passes its arguments in this
// shape.
constexpr const char* SAVED_DATA_ARGS = "(IIIII[B)V";
constexpr const char* TEXT_RESULT = "()Ljava/lang/String;";
constexpr const char* ACTIVITY = HOST_ACTIVITY_CLASS;

constexpr HostMethodEntry HOST_METHODS[] = {
    {HostMethod::GameCall, ACTIVITY, "doGameCall", TEXT_ARG},
    {HostMethod::HomepageCall, ACTIVITY, "doHomepageCall", NO_ARGS},
    {HostMethod::FacebookQuenlab, ACTIVITY, "doFacebookQuenlab", NO_ARGS},
    {HostMethod::YoutubeQuenlab, ACTIVITY, "doYoutubeQuenlab", NO_ARGS},
    {HostMethod::EtcLink, ACTIVITY, "doEtcLink", NO_ARGS},
    {HostMethod::Help, ACTIVITY, "doHelp", NO_ARGS},
    {HostMethod::Wikipedia, ACTIVITY, "doWikipedia", "(I)V"},
    {HostMethod::MultiLogin, ACTIVITY, "doMultiLogin", NO_ARGS},
    {HostMethod::MultiLogout, ACTIVITY, "doMultiLogout", NO_ARGS},
    {HostMethod::Leaderboards, ACTIVITY, "doLeaderboards", NO_ARGS},
    {HostMethod::Achievement, ACTIVITY, "doAchievement", NO_ARGS},
    {HostMethod::FirstAi, ACTIVITY, "dofirstAi", NO_ARGS},
    {HostMethod::FirstMulti, ACTIVITY, "dofirstMulti", NO_ARGS},
    {HostMethod::FirstGibo, ACTIVITY, "dofirstGibo", NO_ARGS},
    {HostMethod::AiSavedData, ACTIVITY, "doAiSavedData", "(IIIIII[B)V"},
    {HostMethod::WinSavedData, ACTIVITY, "doWinSavedData", SAVED_DATA_ARGS},
    {HostMethod::LoseSavedData, ACTIVITY, "doLoseSavedData", SAVED_DATA_ARGS},
    {HostMethod::BannerAdOn, ACTIVITY, "doBannerAdOn", NO_ARGS},
    {HostMethod::MiddleAdOn, ACTIVITY, "doMiddleAdOn", NO_ARGS},
    {HostMethod::AllAdOff, ACTIVITY, "doAllAdOff", NO_ARGS},
    {HostMethod::FullAdOn, ACTIVITY, "doFullAdOn", NO_ARGS},
    {HostMethod::RewardAdOn, ACTIVITY, "doRewardAdOn", NO_ARGS},
    {HostMethod::Exit, ACTIVITY, "doExit", NO_ARGS},
    {HostMethod::ToastMessage, ACTIVITY, "doToastMessage", TEXT_ARG},
    {HostMethod::FirebaseAnalytics, ACTIVITY, "doFirebaseAnalytics", TEXT_ARG},
    {HostMethod::GdprGetCountry, HOST_GDPR_CLASS, "gdpr_getCountry", TEXT_RESULT},
    {HostMethod::GdprOpenUrl, HOST_GDPR_CLASS, "gdpr_openUrl", TEXT_ARG},
    {HostMethod::AgreeGetLanguage, HOST_AGREE_CLASS, "agm_getLanguage", TEXT_RESULT},
    {HostMethod::AgreeGetPackage, HOST_AGREE_CLASS, "agm_getPackage", TEXT_RESULT},
    {HostMethod::AgreeOpenUrl, HOST_AGREE_CLASS, "agm_openUrl", TEXT_ARG},
};

// AgreeOpenUrl is 29, so the table must have 30 rows. A value added after it has to replace it in
// this check; otherwise a missing row would go unnoticed and call_host would read past the end of
// the table.
static_assert(std::size(HOST_METHODS) == static_cast<std::size_t>(HostMethod::AgreeOpenUrl) + 1);

// The table is in enum order, which the check below keeps honest.
constexpr bool table_in_enum_order()
{
    for (std::size_t i = 0; i < std::size(HOST_METHODS); ++i)
        if (static_cast<std::size_t>(HOST_METHODS[i].method) != i)
            return false;
    return true;
}
// Two swapped rows stop the build here instead of calling the wrong host method: with EtcLink (4)
// and Help (5) exchanged, row 4 would hold 5.
static_assert(table_in_enum_order());

// Makes the call; nullopt when the host lacks the method.
std::optional<engine::HostValue> call_host(HostMethod method, std::initializer_list<engine::HostValue> args = {})
{
    // No search and no bounds check: the two static assertions above are what make this index
    // valid.
    const HostMethodEntry& entry = HOST_METHODS[static_cast<std::size_t>(method)];
    // The span only views the caller's argument list, which lives until the calling statement
    // ends.
    return engine::host_bridge().call_static(entry.className, entry.name, entry.signature,
                                             std::span(args.begin(), args.size()));
}

// The text the host answers; empty when it lacks the method.
std::string text_of_call(HostMethod method)
{
    const std::optional<engine::HostValue> answer = call_host(method);
    // get_if gives null when the answer holds another type, so an answer that is not text also
    // ends up as an empty string.
    const std::string* text = answer ? std::get_if<std::string>(&*answer) : nullptr;
    return text ? *text : std::string();
}

engine::HostValue text(const char* value)
{
    // Building a std::string from a null pointer is undefined behaviour, so null is sent as empty
    // text.
    return std::string(value ? value : "");
}

void call_saved_data(HostMethod method)
{
    // The order is wins, losses, draws, AI score, undo items, then the progress block. The first
    // five share one type, so a swap would still compile.
    call_host(method, {ex_nPlayer1Win, ex_nPlayer1Lose, ex_nPlayer1Draw, ex_nAIScore, ex_nUndoItem,
                       makeProgressBlock()});
}

}  // namespace

// Gives one line per method not found, such as the class name followed by ".doHelp ()V"; an empty
// list means the host has them all.
std::vector<std::string> checkHostMethods()
{
    std::vector<std::string> missing;
    for (const HostMethodEntry& entry : HOST_METHODS)
        if (!engine::host_bridge().has_static(entry.className, entry.name, entry.signature))
            missing.push_back(std::string(entry.className) + "." + entry.name + " " + entry.signature);
    return missing;
}

// An empty result can mean an empty answer or a missing method; the caller cannot tell which.
std::string gdpr_getCountry()
{
    return text_of_call(HostMethod::GdprGetCountry);
}

void gdpr_openUrl(const std::string& url)
{
    call_host(HostMethod::GdprOpenUrl, {url});
}

std::string agm_getLanguage()
{
    return text_of_call(HostMethod::AgreeGetLanguage);
}

std::string agm_getPackage()
{
    return text_of_call(HostMethod::AgreeGetPackage);
}

void agm_openUrl(const std::string& url)
{
    call_host(HostMethod::AgreeOpenUrl, {url});
}

std::vector<std::uint8_t> makeProgressBlock()
{
    // Layout: the class byte, GAME_INFO_RESULT_COUNT result bytes, the review byte, then the whole
    // achievement record. The copies below check no bounds, so PROGRESS_BLOCK_SIZE must cover all
    // four parts.
    std::vector<std::uint8_t> block(PROGRESS_BLOCK_SIZE);
    // The extra 1 is the class byte, which sits directly before the results in ex_cGameInfo.
    const auto ladder = std::span(ex_cGameInfo).subspan(GAME_INFO_CLASS_BYTE, 1 + GAME_INFO_RESULT_COUNT);
    auto out = std::copy(ladder.begin(), ladder.end(), block.begin());
    *out++ = static_cast<std::uint8_t>(ex_cInfo[INFO_REVIEW_BYTE]);
    std::copy(std::begin(ex_cAchieve), std::end(ex_cAchieve), out);
    return block;
}

void doGameCall(const char* package)
{
    call_host(HostMethod::GameCall, {text(package)});
}

void doHomepageCall()
{
    call_host(HostMethod::HomepageCall);
}

void doFacebookQuenlab()
{
    call_host(HostMethod::FacebookQuenlab);
}

void doYoutubeQuenlab()
{
    call_host(HostMethod::YoutubeQuenlab);
}

void doEtcLink()
{
    call_host(HostMethod::EtcLink);
}

void doHelp()
{
    call_host(HostMethod::Help);
}

void doWikipedia()
{
    // Widened to match the single int in the "(I)V" signature.
    call_host(HostMethod::Wikipedia, {std::int32_t {ex_cLanguage}});
}

void doMultiLogin()
{
    call_host(HostMethod::MultiLogin);
}

void doMultiLogout()
{
    call_host(HostMethod::MultiLogout);
}

void doLeaderboards()
{
    call_host(HostMethod::Leaderboards);
}

void doAchievement()
{
    call_host(HostMethod::Achievement);
}

void dofirstAi()
{
    call_host(HostMethod::FirstAi);
}

void dofirstMulti()
{
    call_host(HostMethod::FirstMulti);
}

void dofirstGibo()
{
    call_host(HostMethod::FirstGibo);
}

void doAiSavedData()
{
    // The AI level comes first, making six ints instead of five, so this call has its own
    // signature and cannot go through call_saved_data.
    call_host(HostMethod::AiSavedData, {std::int32_t {ex_cAiLevel}, ex_nPlayer1Win, ex_nPlayer1Lose,
                                        ex_nPlayer1Draw, ex_nAIScore, ex_nUndoItem, makeProgressBlock()});
}

void doWinSavedData()
{
    call_saved_data(HostMethod::WinSavedData);
}

void doLoseSavedData()
{
    call_saved_data(HostMethod::LoseSavedData);
}

void doBannerAdOn()
{
    call_host(HostMethod::BannerAdOn);
}

void doMiddleAdOn()
{
    call_host(HostMethod::MiddleAdOn);
}

void doAllAdOff()
{
    call_host(HostMethod::AllAdOff);
}

void doFullAdOn()
{
    call_host(HostMethod::FullAdOn);
}

void doRewardAdOn()
{
    // Cleared before the call, so a value set while the host handles it is not overwritten
    // afterwards. It is cleared even when the host lacks the method.
    ex_cRewardAdLoad = 0;
    call_host(HostMethod::RewardAdOn);
}

void doExit()
{
    call_host(HostMethod::Exit);
}

void doToastMessage(const char* message)
{
    call_host(HostMethod::ToastMessage, {text(message)});
}

void doFirebaseAnalytics(const char* message)
{
    call_host(HostMethod::FirebaseAnalytics, {text(message)});
}
