/*
 * Keeps one maker function per ScreenId in a table and builds a new scene from it on request. The
 * application registers makers first; replaceScreen then builds through makeScreen and hands the
 * scene to the director.
 */
#include "ui/screen_flow.h"

#include <array>
#include <utility>

#include "engine/core/director.h"
#include "state/shared_state.h"

namespace {

// Game must stay the last enumerator: its value 6 plus one gives the 7 slots that the unchecked
// indexing below relies on.
constexpr std::size_t SCREEN_COUNT = static_cast<std::size_t>(ScreenId::Game) + 1;

std::array<ScreenMaker, SCREEN_COUNT>& screenMakers()
{
    // Built on the first call, so registering works even during static initialisation.
    static std::array<ScreenMaker, SCREEN_COUNT> makers;
    return makers;
}

}  // namespace

void registerScreen(ScreenId screen, ScreenMaker maker)
{
    screenMakers()[static_cast<std::size_t>(screen)] = std::move(maker);
}

std::unique_ptr<engine::Scene> makeScreen(ScreenId screen)
{
    const ScreenMaker& maker = screenMakers()[static_cast<std::size_t>(screen)];
    return maker ? maker() : nullptr;
}

bool replaceScreen(ScreenId screen)
{
    std::unique_ptr<engine::Scene> scene = makeScreen(screen);
    // Without a scene the director is not touched, so the current screen stays.
    if (!scene)
        return false;
    engine::director().replace_scene(std::move(scene));
    return true;
}

std::unique_ptr<engine::Scene> makeScaledScreen(const char* name, std::unique_ptr<engine::Node> layer)
{
    std::unique_ptr<engine::Scene> scene = engine::Scene::create(name);
    layer->set_scale(ex_fScreenScaleX, ex_fScreenScaleY);
    scene->add_child(std::move(layer));
    return scene;
}
