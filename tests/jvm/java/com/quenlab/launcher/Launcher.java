package com.quenlab.launcher;

import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.file.Paths;
import java.util.Arrays;

// Starts the test host as a phone starts an app: the host's classes come
// from a class loader of their own, which the system class loader (all that
// a natively attached thread's FindClass sees) cannot reach.
// Arguments: the host's class directory, then the game's flags.
public final class Launcher {
    private Launcher() {}

    public static void main(String[] args) throws Exception {
        URL hostClasses = Paths.get(args[0]).toUri().toURL();
        try (URLClassLoader appLoader = new URLClassLoader(new URL[] {hostClasses}, ClassLoader.getPlatformClassLoader())) {
            Class<?> host = Class.forName("com.quenlab.tidemark.GameHost", true, appLoader);
            Method main = host.getMethod("main", String[].class);
            main.invoke(null, (Object) Arrays.copyOfRange(args, 1, args.length));
        }
    }
}
