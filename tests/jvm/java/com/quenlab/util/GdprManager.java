package com.quenlab.util;

// The consent helper a phone's app ships beside its activity: the device is
// in the United States, so no GDPR consent is due.
public final class GdprManager {
    private GdprManager() {}

    public static String gdpr_getCountry() { return HostCalls.answer("gdpr_getCountry", "US"); }
    public static void gdpr_openUrl(String url) { HostCalls.answer("gdpr_openUrl " + url, ""); }
}
