#pragma once

// While one lives, standard error goes nowhere. Probing for a sound device or
// a display makes system libraries (ALSA, Wayland) print their own failures
// there; the engine reports the outcome itself, once. Main thread only.
namespace engine {

class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_nSaved = -1;
};

}  // namespace engine
