#pragma once

#include "state_fixture.h"

#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

// The JVM of this test process, started on first use with the host classes
// of this program on its class path and libtidemark.so on its library path.
JNIEnv* jvm_env();
JavaVM* jvm();

// Calls a native entry point of the host activity through the JVM, which
// loads the library first if it has not yet.
void call_entry(const char* name, const char* signature, ...);
// The same for a native entry point of another host class, e.g.
// "com/quenlab/util/MoreManager".
void call_class_entry(const char* className, const char* name, const char* signature, ...);
// A new Java string (a local reference of the test thread).
jstring java_text(const char* text);
// A new Java byte array holding `bytes` (a local reference of the test thread).
jbyteArray java_bytes(const std::string& bytes);
// The host calls recorded on the Java side since the last time, one line each.
std::string take_host_calls();

// Each test: load-time state, its own save directory with the save files
// loaded, an empty message queue and empty host call log.
class JvmHostTest : public SaveDirTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Every line the library logged in this process, in order (warnings at
// load included).
std::vector<std::string> logged_lines();

// Runs what the entry points handed to the main thread.
void run_main_thread_tasks();
