#pragma once

#include <memory>

// The application object a host makes when it loads the library. The screens
// own the real one; the bridge only keeps it, so it does not depend on them.

class HostedApplication {
public:
    virtual ~HostedApplication() = default;
};

using ApplicationMaker = std::unique_ptr<HostedApplication> (*)();

// Sets the function that makes the application object (nullptr: none).
// Typically done by a static registration linked into the library, before
// the host loads it.
void setApplicationMaker(ApplicationMaker maker);
// Destroys the previous application object, if any, then makes a new one
// with the registered maker. Called when the host loads the library.
void makeHostedApplication();
// The current application object, or nullptr.
HostedApplication* hostedApplication();
