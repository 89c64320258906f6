package com.quenlab.tidemark;

// Writes down every host call as one line: the method name, then each
// argument (byte arrays in hex), separated by spaces.
final class HostCallLog {
    private static final StringBuilder LINES = new StringBuilder();

    private HostCallLog() {}

    static synchronized void add(String method, Object... args) {
        LINES.append(method);
        for (Object arg : args) {
            LINES.append(' ').append(arg instanceof byte[] ? hex((byte[]) arg) : String.valueOf(arg));
        }
        LINES.append('\n');
    }

    static synchronized String take() {
        String lines = LINES.toString();
        LINES.setLength(0);
        return lines;
    }

    private static String hex(byte[] bytes) {
        StringBuilder text = new StringBuilder();
        for (byte b : bytes) {
            text.append(String.format("%02x", b & 0xff));
        }
        return text.toString();
    }
}
