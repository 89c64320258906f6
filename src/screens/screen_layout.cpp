/*
 * Puts an image on a parent node by a given anchor, and picks the string that fits the current
 * image set.
 */
#include "screens/screen_layout.h"

#include "state/tables.h"

engine::Sprite* addImage(engine::Node& parent, std::string_view imagePath, engine::Vec2 position, int zOrder,
                         engine::Vec2 anchor)
{
    auto sprite = engine::Sprite::create(imagePath);
    sprite->set_anchor_point(anchor);
    sprite->set_position(position);
    return parent.add_child(std::move(sprite), zOrder);
}

const char* forCurrentImageSet(const ImageSetChoice& choice)
{
    // English shares the return after the switch, which also serves as the fallback for an
    // unexpected value.
    switch (currentImageSet()) {
    case ImageSet::Korean:
        return choice.szKorean;
    case ImageSet::Japanese:
        return choice.szJapanese;
    case ImageSet::English:
        break;
    }
    return choice.szEnglish;
}
