package com.quenlab.tidemark;

// The host activity as the core sees it: the native entry points it calls and
// the static methods the core calls back, which record their calls.
// One method per line: the build derives a host lacking doToastMessage by
// dropping its line.
public final class TidemarkActivity {
    static {
        System.loadLibrary("tidemark");
    }

    private TidemarkActivity() {}

    public static native void setCountryLangVername(byte[] country, byte[] language, byte[] version);
    public static native void setGooPlayMessage(byte[] message);
    public static native void setRewardAdLoaded();
    public static native void setRewardAdUndo(int count);
    public static native void setAchievement(int index);
    public static native void setSavedData(int wins, int losses, int draws, int score, int undo, byte[] block);

    // Read by the tests through the core's own host bridge.
    public static String takeCalls() { return HostCallLog.take(); }

    public static void doGameCall(String packageName) { HostCallLog.add("doGameCall", packageName); }
    public static void doHomepageCall() { HostCallLog.add("doHomepageCall"); }
    public static void doFacebookQuenlab() { HostCallLog.add("doFacebookQuenlab"); }
    public static void doYoutubeQuenlab() { HostCallLog.add("doYoutubeQuenlab"); }
    public static void doEtcLink() { HostCallLog.add("doEtcLink"); }
    public static void doHelp() { HostCallLog.add("doHelp"); }
    public static void doWikipedia(int language) { HostCallLog.add("doWikipedia", language); }
    public static void doMultiLogin() { HostCallLog.add("doMultiLogin"); }
    public static void doMultiLogout() { HostCallLog.add("doMultiLogout"); }
    public static void doLeaderboards() { HostCallLog.add("doLeaderboards"); }
    public static void doAchievement() { HostCallLog.add("doAchievement"); }
    public static void dofirstAi() { HostCallLog.add("dofirstAi"); }
    public static void dofirstMulti() { HostCallLog.add("dofirstMulti"); }
    public static void dofirstGibo() { HostCallLog.add("dofirstGibo"); }
    public static void doAiSavedData(int level, int win, int lose, int draw, int score, int undo, byte[] block) { HostCallLog.add("doAiSavedData", level, win, lose, draw, score, undo, block); }
    public static void doWinSavedData(int win, int lose, int draw, int score, int undo, byte[] block) { HostCallLog.add("doWinSavedData", win, lose, draw, score, undo, block); }
    public static void doLoseSavedData(int win, int lose, int draw, int score, int undo, byte[] block) { HostCallLog.add("doLoseSavedData", win, lose, draw, score, undo, block); }
    public static void doBannerAdOn() { HostCallLog.add("doBannerAdOn"); }
    public static void doMiddleAdOn() { HostCallLog.add("doMiddleAdOn"); }
    public static void doAllAdOff() { HostCallLog.add("doAllAdOff"); }
    public static void doFullAdOn() { HostCallLog.add("doFullAdOn"); }
    public static void doRewardAdOn() { HostCallLog.add("doRewardAdOn"); }
    public static void doExit() { HostCallLog.add("doExit"); }
    public static void doToastMessage(String text) { HostCallLog.add("doToastMessage", text); }
    public static void doFirebaseAnalytics(String text) { HostCallLog.add("doFirebaseAnalytics", text); }
}
