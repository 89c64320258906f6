#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Calls from the core into the host application: static methods of the host
// activity class, reached through the engine's host bridge. A call whose
// method the host lacks does nothing. All of them run on the main thread.

constexpr const char* HOST_ACTIVITY_CLASS = "com/quenlab/tidemark/TidemarkActivity";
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

// Utility classes of the host (consent and its pages), by class name
// The text that the host's method "()Ljava/lang/String;" answers; empty when
// the host lacks it.
std::string callHostForText(const char* className, const char* method);
// Calls the host's method "(Ljava/lang/String;)V" with `text`.
void callHostWithText(const char* className, const char* method, const std::string& text);

// The 20-byte progress block the host keeps: class, five result slots, the
// review counter and the 13 achievement bytes.
std::vector<std::uint8_t> makeProgressBlock();
