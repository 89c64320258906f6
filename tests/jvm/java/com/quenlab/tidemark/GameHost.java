package com.quenlab.tidemark;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

// A host that does what a phone's does: loads the library, runs SDL_main on
// a thread of its own (as SDL's Java glue does) with the given flags, and
// calls the entry points from other threads while the game runs, as told
// line by line on standard input:
//   reward N | achievement N | signin 0|1   the matching entry point
//   native-help                              doHelp from a thread the core starts
// Every host call is printed as "java METHOD ARGS...", the end as "exit CODE".
public final class GameHost {
    private GameHost() {}

    // Finds SDL_main by name and runs it, as SDL's glue does.
    private static native int runMain(String[] args);
    // Calls the core's doHelp from a native thread attached just for it.
    private static native void helpFromNativeThread();

    public static void main(String[] args) throws Exception {
        HostCallLog.echoToStandardOutput();
        // The activity's class loads libtidemark.so; the helper depends on
        // it, so loading the helper runs the library's load hook again.
        Class.forName("com.quenlab.tidemark.TidemarkActivity");
        System.loadLibrary("tidemark_game_host");

        final int[] exitCode = {-1};
        Thread engine = new Thread(() -> exitCode[0] = runMain(args), "SDLThread");
        engine.start();
        Thread reader = new Thread(GameHost::takeCommands, "host-commands");
        reader.setDaemon(true);
        reader.start();
        engine.join();
        synchronized (System.out) {
            System.out.println("exit " + exitCode[0]);
            System.out.flush();
        }
    }

    // Each command on a new thread, one after the other.
    private static void takeCommands() {
        BufferedReader commands = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        try {
            for (String line; (line = commands.readLine()) != null;) {
                Thread caller = new Thread(command(line.trim().split(" ")), "host-" + line);
                caller.start();
                caller.join();
            }
        } catch (Exception e) {
            e.printStackTrace();
        }
    }

    private static Runnable command(String[] words) {
        switch (words[0]) {
        case "reward":
            return () -> TidemarkActivity.setRewardAdUndo(Integer.parseInt(words[1]));
        case "achievement":
            return () -> TidemarkActivity.setAchievement(Integer.parseInt(words[1]));
        case "signin":
            return () -> TidemarkActivity.setGooPlayMessage(new byte[] {'g', Byte.parseByte(words[1])});
        case "native-help":
            return GameHost::helpFromNativeThread;
        default:
            throw new IllegalArgumentException("unknown command " + words[0]);
        }
    }
}
