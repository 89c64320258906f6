package com.quenlab.util;

// Prints each call of the utility classes as the activity's calls are
// printed ("java METHOD ARGS...") and answers it.
final class HostCalls {
    private HostCalls() {}

    static String answer(String call, String answer) {
        synchronized (System.out) {
            System.out.println("java " + call);
            System.out.flush();
        }
        return answer;
    }
}
