#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "engine/core/button.h"
#include "engine/render/label.h"
#include "engine/render/sprite.h"
#include "popup_test_support.h"
#include "state/save_files.h"
#include "state/tables.h"

namespace popup_test {

// Where a button should be: its tag, image and centre on the screen.
struct ButtonPlace {
    int tag;
    const char* image;
    engine::Vec2 onScreen;
};

// Checks of the shapes every popup shares, on top of the owner screen.
class PopupAssertions : public PopupScreenTest {
protected:
    static void expectCentre(const engine::Node& node, engine::Vec2 expected)
    {
        const engine::Vec2 centre = centreOf(node);
        EXPECT_FLOAT_EQ(centre.x, expected.x);
        EXPECT_FLOAT_EQ(centre.y, expected.y);
    }

    // The popup's panel (the child after the dimmer): its image, size and
    // bottom-left corner on the screen. Null when it is missing.
    static const engine::Node* expectPanel(const BasePopup& popup, const std::string& image, engine::Size size,
                                           engine::Vec2 corner)
    {
        const auto& children = popup.children();
        if (children.size() < 2) {
            ADD_FAILURE() << "no panel";
            return nullptr;
        }
        const engine::Node& panel = *children[1];
        EXPECT_NE(panel.describe().find("image=" + image), std::string::npos) << panel.describe();
        EXPECT_EQ(panel.content_size(), size);
        const engine::Vec2 origin = panel.convert_to_world_space({0, 0});
        EXPECT_FLOAT_EQ(origin.x, corner.x);
        EXPECT_FLOAT_EQ(origin.y, corner.y);
        return &panel;
    }

    static void expectMessage(const BasePopup& popup, const std::string& text, engine::Vec2 centre)
    {
        const engine::Label* pLabel = popup.getMsgLabel();
        ASSERT_TRUE(pLabel);
        EXPECT_EQ(pLabel->string(), text);
        EXPECT_EQ(pLabel->color(), engine::colors::kBlack);
        expectCentre(*pLabel, centre);
    }

    // The popup made again in each language shows that language's message.
    template <class Create>
    static void expectTranslatedMessage(Create create, int message, std::initializer_list<int> languages)
    {
        for (int language : languages) {
            ex_cLanguage = static_cast<std::int8_t>(language);
            auto translated = create();
            ASSERT_TRUE(translated);
            EXPECT_EQ(translated->getMsgLabel()->string(), ex_cLangDesc[language * MESSAGE_COUNT + message])
                << "language " << language;
        }
        ex_cLanguage = LANGUAGE_ENGLISH;
    }

    // Each button has its image and place, and a tap there reaches the owner
    // with its tag and the popup's kind.
    void expectButtonsReachTheOwner(const BasePopup& popup, std::span<const ButtonPlace> buttons, int kind)
    {
        for (const ButtonPlace& place : buttons) {
            SCOPED_TRACE("tag " + std::to_string(place.tag));
            const engine::Button* pButton = buttonWithTag(popup, place.tag);
            ASSERT_TRUE(pButton);
            EXPECT_EQ(pButton->image_path(), place.image);
            expectCentre(*pButton, place.onScreen);
            m_vOwnerTaps.clear();
            EXPECT_TRUE(tap(place.onScreen));
            EXPECT_EQ(m_vOwnerTaps, (std::vector<OwnerTap>{{place.tag, kind}}));
        }
        m_vOwnerTaps.clear();
    }

    template <class T>
    static const T* findChild(const engine::Node& parent)
    {
        for (const auto& child : parent.children()) {
            if (const auto* pFound = dynamic_cast<const T*>(child.get()))
                return pFound;
        }
        return nullptr;
    }

    // The child sprite showing `image` (buttons excluded).
    static const engine::Sprite* findSprite(const engine::Node& parent, const std::string& image)
    {
        for (const auto& child : parent.children()) {
            const auto* pSprite = dynamic_cast<const engine::Sprite*>(child.get());
            if (pSprite && !dynamic_cast<const engine::Button*>(pSprite) && pSprite->image_path() == image)
                return pSprite;
        }
        return nullptr;
    }

    // Byte `index` of the saved settings file, or -1 when it cannot be read.
    static int savedInfoByte(int index)
    {
        const auto bytes = engine::read_file(saveDirectory() + INFO_FILE_NAME);
        if (!bytes || index < 0 || index >= static_cast<int>(bytes->size()))
            return -1;
        return static_cast<std::int8_t>((*bytes)[index]);
    }

    // The music calls the audio heard (volume, play, stop).
    std::vector<engine::RecordingAudio::Call> musicCalls()
    {
        std::vector<engine::RecordingAudio::Call> vCalls;
        for (const auto& call : audio().calls()) {
            if (call.method.find("music") != std::string::npos)
                vCalls.push_back(call);
        }
        return vCalls;
    }
};

}  // namespace popup_test
