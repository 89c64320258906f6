#pragma once

#include "rooms/connection_limits.h"
#include "rooms/request_rate.h"

#include <CLI/CLI.hpp>

// The limits a hostile client meets, as tidemark-rooms' flags set them.
struct LimitOptions {
    rooms::ConnectionLimits connections;
    rooms::RequestRate requests;
    double helloTimeoutSeconds =
        std::chrono::duration<double>(rooms::ConnectionLimits{}.helloTimeout).count();
};

void add_limit_options(CLI::App& app, LimitOptions& options);

// The connection limits with the hello time-out in place.
rooms::ConnectionLimits connection_limits(const LimitOptions& options);
