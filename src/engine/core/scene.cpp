/*
 * Builds full-screen scene roots and layers; each constructor takes the director's visible size
 * once, so the director must be ready before one is created.
 */
#include "engine/core/scene.h"

#include "engine/core/director.h"

namespace engine {

std::unique_ptr<Scene> Scene::create(std::string name)
{
    auto scene = std::make_unique<Scene>();
    scene->set_name(std::move(name));
    return scene;
}

Scene::Scene()
{
    set_content_size(Director::current_visible_size());
}

std::unique_ptr<Layer> Layer::create()
{
    return std::make_unique<Layer>();
}

Layer::Layer()
{
    set_content_size(Director::current_visible_size());
}

}  // namespace engine
