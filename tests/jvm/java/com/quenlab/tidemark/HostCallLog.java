package com.quenlab.tidemark;

// Writes down every host call as one line: the method name, then each
// argument (byte arrays in hex), separated by spaces. A running game's host
// also prints each line as it comes.
final class HostCallLog {
    private static final StringBuilder LINES = new StringBuilder();
    private static boolean echo = false;

    private HostCallLog() {}

    static synchronized void echoToStandardOutput() {
        echo = true;
    }

    static synchronized void add(String method, Object... args) {
        StringBuilder line = new StringBuilder(method);
        for (Object arg : args) {
            line.append(' ').append(arg instanceof byte[] ? hex((byte[]) arg) : String.valueOf(arg));
        }
        LINES.append(line).append('\n');
        if (echo) {
            synchronized (System.out) {
                System.out.println("java " + line);
                System.out.flush();
            }
        }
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
