package com.quenlab.util;

// The host's cross-promotion class as the core sees it: the two native entry
// points through which the host reports this app's identity and the maker's
// apps installed on the device.
public final class MoreManager {
    static {
        System.loadLibrary("tidemark");
    }

    private MoreManager() {}

    public static native void NativeMoreSet(String idKind, String imgType, String country, String packageName,
                                            String extra, int screen, int noAuto);
    public static native void NativeInstallPackage(String packageName);
}
