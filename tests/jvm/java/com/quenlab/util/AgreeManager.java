package com.quenlab.util;

// The terms helper a phone's app ships beside its activity: an English
// device, so no agreement screen is due.
public final class AgreeManager {
    private AgreeManager() {}

    public static String agm_getLanguage() { return HostCalls.answer("agm_getLanguage", "en_US"); }
    public static String agm_getPackage() { return HostCalls.answer("agm_getPackage", "com.quenlab.tidemark"); }
    public static void agm_openUrl(String url) { HostCalls.answer("agm_openUrl " + url, ""); }
}
