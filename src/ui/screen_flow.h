#pragma once

#include <functional>
#include <memory>

#include "engine/core/node.h"
#include "engine/core/scene.h"

// The screens of the game by name, so that a screen can lead to another
// without depending on it: the application registers how each one is made.
enum class ScreenId {
    Agree,
    Gdpr,
    Logo,
    More,
    Menu,
    Select,
    Game,
};

using ScreenMaker = std::function<std::unique_ptr<engine::Scene>()>;

// Sets how `screen` is made (an empty maker forgets it).
void registerScreen(ScreenId screen, ScreenMaker maker);
// A new instance of `screen`, or nullptr when none is registered.
std::unique_ptr<engine::Scene> makeScreen(ScreenId screen);
// Switches the director to a new instance of `screen` (immediately, at the
// start of the next frame). Returns false and changes nothing when the
// screen is not registered.
bool replaceScreen(ScreenId screen);

// A new screen named `name` whose content is `layer`, scaled as every screen
// is by (ex_fScreenScaleX, ex_fScreenScaleY).
std::unique_ptr<engine::Scene> makeScaledScreen(const char* name, std::unique_ptr<engine::Node> layer);
