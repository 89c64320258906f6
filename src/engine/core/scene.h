#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace engine {

// The root of one screen's tree; the director runs one at a time. Its name is
// what the event log reports when the screen starts.
class Scene : public Node {
public:
    static std::unique_ptr<Scene> create(std::string name = {});

    // Covers the visible area of the current director.
    Scene();
    std::string_view kind() const override { return "Scene"; }
};

// A plain full-screen node to build a screen or a popup on.
class Layer : public Node {
public:
    static std::unique_ptr<Layer> create();

    // Covers the visible area of the current director.
    Layer();
    std::string_view kind() const override { return "Layer"; }
};

}  // namespace engine
