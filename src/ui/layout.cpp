/*
 * Places images and buttons by anchor and picks the text or path for the current language.
 * addImage gives its sprite to the parent at once, while makeButton returns a button that the
 * caller owns and must add to a group itself.
 */
#include "ui/layout.h"

#include <utility>

#include "state/tables.h"

engine::Sprite* addImage(engine::Node& parent, std::string_view imagePath, engine::Vec2 position, int zOrder,
                         engine::Vec2 anchor)
{
    auto sprite = engine::Sprite::create(imagePath);
    sprite->set_anchor_point(anchor);
    sprite->set_position(position);
    return parent.add_child(std::move(sprite), zOrder);
}

std::unique_ptr<engine::Button> makeButton(int tag, std::string_view imagePath, engine::Vec2 position,
                                           engine::Vec2 anchor, engine::Button::ClickHandler onClick)
{
    auto button = engine::Button::create(imagePath);
    button->set_tag(tag);
    button->set_anchor_point(anchor);
    button->set_position(position);
    button->set_click_handler(std::move(onClick));
    return button;
}

const char* forCurrentImageSet(const ImageSetChoice& choice)
{
    switch (currentImageSet()) {
    case ImageSet::Korean:
        return choice.szKorean;
    case ImageSet::Japanese:
        return choice.szJapanese;
    // English leaves the switch for the shared return below, so every path yields a choice.
    case ImageSet::English:
        break;
    }
    return choice.szEnglish;
}
