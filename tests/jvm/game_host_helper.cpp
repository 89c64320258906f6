// The test host's own native methods: what SDL's Java glue does to start the
// engine (find SDL_main by name and call it with the host's arguments), and
// a host call from a thread the core starts itself.
#include "bridge/host_calls.h"

#include <dlfcn.h>
#include <jni.h>

#include <string>
#include <thread>
#include <vector>

extern "C" {

JNIEXPORT jint JNICALL Java_com_quenlab_tidemark_GameHost_runMain(JNIEnv* env, jclass, jobjectArray args)
{
    using Main = int (*)(int, char**);
    const auto sdlMain = reinterpret_cast<Main>(dlsym(RTLD_DEFAULT, "SDL_main"));
    if (!sdlMain)
        return -1;
    std::vector<std::string> words{"tidemark"};
    for (jsize i = 0; i < env->GetArrayLength(args); ++i) {
        const auto word = static_cast<jstring>(env->GetObjectArrayElement(args, i));
        const char* text = env->GetStringUTFChars(word, nullptr);
        words.emplace_back(text);
        env->ReleaseStringUTFChars(word, text);
        env->DeleteLocalRef(word);
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return sdlMain(static_cast<int>(words.size()), argv.data());
}

JNIEXPORT void JNICALL Java_com_quenlab_tidemark_GameHost_helpFromNativeThread(JNIEnv*, jclass)
{
    std::thread([] { doHelp(); }).join();
}

}  // extern "C"
