/*
 * Lays out two popups on nine-patch panels: the choice between two starting classes and the help
 * on the ladder. One table drives both the choice's buttons and the lookup from a pressed button's
 * tag back to its class, so the two cannot drift apart. Each init calls initPopup first and gives
 * up if that fails, before any node is added. Presses are left to the base class.
 */
#include "ladder/class_popups.h"

#include "state/tables.h"
#include "ui/layout.h"
#include "ui/panel_parts.h"

namespace {

constexpr engine::Size SELECT_PANEL_SIZE{660, 700};
constexpr const char* SELECT_TITLE_IMAGE = "popup/start/start_title_class.webp";
constexpr engine::Vec2 SELECT_TITLE_POSITION{330, 660};
constexpr int TITLE_Z_ORDER = 0;

struct StartingClass {
    int tag;
    int classNumber;
    const char* szImage;
    engine::Vec2 position;
};
// Tags must differ, because the lookup takes the first match. A new row gets its button and its
// lookup without further code.
constexpr StartingClass STARTING_CLASSES[] = {
    {POPUP_TAG_START_CLASS_18, 18, "popup/start/start_bt_class18.webp", {330, 410}},
    {POPUP_TAG_START_CLASS_10, 10, "popup/start/start_bt_class10.webp", {330, 160}},
};

constexpr engine::Size INFO_PANEL_SIZE{640, 1180};
constexpr float INFO_PANEL_DROP = 10;
constexpr const char* INFO_PICTURE_IMAGE = "popup/etc/main_class.webp";
constexpr engine::Vec2 INFO_PICTURE_POSITION{320, 600};
constexpr int INFO_PICTURE_Z_ORDER = 0;
constexpr const char* CLOSE_IMAGE = "popup/close.webp";
constexpr engine::Vec2 INFO_CLOSE_POSITION{615, 1175};

constexpr const char* HELP_FONT = "Arial";
constexpr float HELP_FONT_SIZE = 20;
constexpr float HELP_LINE_X = 320;
// Indexed like langClassDesc. If the line count grows, heights not listed here become 0 and put
// their text on the panel's bottom edge.
constexpr float HELP_LINE_Y[CLASS_HELP_LINE_COUNT] = {1012, 840, 585};
constexpr int HELP_LINE_Z_ORDER = 1;

}  // namespace

std::unique_ptr<ClassSelectPopup> ClassSelectPopup::createPopup()
{
    return build<ClassSelectPopup>();
}

int ClassSelectPopup::startingClassForTag(int tag)
{
    // Tag 15 gives 18 and tag 16 gives 10. The 0 for other tags is also the ladder's value for no
    // class chosen.
    for (const StartingClass& choice : STARTING_CLASSES) {
        if (choice.tag == tag)
            return choice.classNumber;
    }
    return 0;
}

bool ClassSelectPopup::init()
{
    if (!initPopup(POPUP_KIND_CLASS_SELECT))
        return false;
    engine::Node& panel = *addNinePatchPanel(SELECT_PANEL_SIZE, visibleCentre());
    addImage(panel, SELECT_TITLE_IMAGE, SELECT_TITLE_POSITION, TITLE_Z_ORDER, ANCHOR_TOP_CENTRE);
    for (const StartingClass& choice : STARTING_CLASSES)
        addPopupButton(panel, choice.szImage, choice.tag, choice.position);
    return true;
}

std::unique_ptr<ClassInfoPopup> ClassInfoPopup::createPopup()
{
    return build<ClassInfoPopup>();
}

bool ClassInfoPopup::init()
{
    if (!initPopup(POPUP_KIND_CLASS_INFO))
        return false;
    const engine::Vec2 centre = visibleCentre();
    engine::Node& panel = *addNinePatchPanel(INFO_PANEL_SIZE, {centre.x, centre.y - INFO_PANEL_DROP});
    addImage(panel, INFO_PICTURE_IMAGE, INFO_PICTURE_POSITION, INFO_PICTURE_Z_ORDER, ANCHOR_CENTRE);
    addPopupButton(panel, CLOSE_IMAGE, POPUP_TAG_CLOSE, INFO_CLOSE_POSITION);
    for (int line = 0; line < CLASS_HELP_LINE_COUNT; ++line) {
        addPanelText(panel, langClassDesc(line), HELP_FONT, HELP_FONT_SIZE, {HELP_LINE_X, HELP_LINE_Y[line]},
                     ANCHOR_CENTRE, HELP_LINE_Z_ORDER);
    }
    return true;
}
