#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Calls from the core into the host application: static methods of the host
// activity class, reached through the engine's host bridge. A call whose
// method the host lacks does nothing. All of them run on the main thread.

constexpr const char* HOST_ACTIVITY_CLASS = "com/quenlab/tidemark/TidemarkActivity";
constexpr const char* HOST_GDPR_CLASS = "com/quenlab/util/GdprManager";
constexpr const char* HOST_AGREE_CLASS = "com/quenlab/util/AgreeManager";
constexpr int PROGRESS_BLOCK_SIZE = 20;

// Links, stores and help
void doGameCall(const char* package);
void doHomepageCall();
void doFacebookQuenlab();
void doYoutubeQuenlab();
void doEtcLink();
void doHelp();
void doWikipedia();

// Game services, achievements and progress
void doMultiLogin();
void doMultiLogout();
void doLeaderboards();
void doAchievement();
void dofirstAi();
void dofirstMulti();
void dofirstGibo();
void doAiSavedData();
void doWinSavedData();
void doLoseSavedData();

// Advertising
void doBannerAdOn();
void doMiddleAdOn();
void doAllAdOff();
void doFullAdOn();
// Clears ex_cRewardAdLoad first: the advert on offer is used up.
void doRewardAdOn();

// Application, notices and analytics
void doExit();
void doToastMessage(const char* text);
void doFirebaseAnalytics(const char* text);

// Utility classes of the host (consent and its pages); a text is empty when
// the host lacks its method.
std::string gdpr_getCountry();
void gdpr_openUrl(const std::string& url);
std::string agm_getLanguage();
std::string agm_getPackage();
void agm_openUrl(const std::string& url);

// Looks up every host method the core calls, all at once as the library's
// load does, so a host that lacks one is found out at start-up; returns
// "class.method signature" of each missing one.
std::vector<std::string> checkHostMethods();

// The 20-byte progress block the host keeps: class, five result slots, the
// review counter and the 13 achievement bytes.
std::vector<std::uint8_t> makeProgressBlock();
