#include <string>

#include "engine/render/label.h"
#include "ladder/class_progress.h"
#include "screens/menu_scene.h"
#include "state/shared_state.h"

// The class panel of the main menu: the online record line, the player's
// class and, below Class 1, the classes either side with the results that
// lead to them; in Class 1, the win points.

namespace {

// Dark ink: the panel is light.
constexpr engine::Color3 TEXT_COLOUR{72, 52, 34};
// Heights from the panel's middle, or from its top edge where named so.
constexpr float RECORD_LINE_Y = 40;
constexpr float TOP_BADGE_BELOW_TOP = 49;
constexpr float TOP_EMBLEM_Y = 204;
constexpr float TOP_NAME_Y = 138;
constexpr float GAUGE_Y = 110;
constexpr float WIN_POINT_Y = 115;
constexpr float FIRST_WIN_POINT_X = 131;
constexpr float BADGE_BELOW_TOP = 64;
constexpr float SIDE_BADGE_BELOW_TOP = 77;
constexpr float EMBLEM_Y = 184;
constexpr float NAME_Y = 115;
constexpr float SIDE_NAME_Y = 126;

// Where the panel's own content is placed: its middle and its height.
struct PanelFrame {
    float fMiddleX;
    float fMiddleY;
    float fTop;
};

engine::Label* addText(engine::Node& panel, const std::string& text, float size, engine::Vec2 position,
                       engine::Vec2 anchor = ANCHOR_CENTRE)
{
    auto label = engine::Label::create(text, RECORD_LINE_FONT, size);
    label->set_color(TEXT_COLOUR);
    label->set_anchor_point(anchor);
    label->set_position(position);
    return panel.add_child(std::move(label));
}

void addRecordLine(engine::Node& panel, const PanelFrame& frame)
{
    const float y = frame.fMiddleY + RECORD_LINE_Y;
    for (const RecordLineEntry& entry : classRecordLine()) {
        const float x = frame.fMiddleX + entry.fOffsetX;
        addText(panel, entry.strNumber, RECORD_LINE_TEXT_SIZE, {x, y}, ANCHOR_RIGHT_MIDDLE);
        addText(panel, entry.szUnit, RECORD_LINE_TEXT_SIZE, {x + RECORD_LINE_UNIT_GAP, y}, ANCHOR_LEFT_MIDDLE);
    }
}

// The class emblem with its name under it.
void addEmblem(engine::Node& panel, int classNumber, engine::Vec2 emblemPosition, float nameY, float scale = 1)
{
    addImage(panel, classEmblemImage(classNumber), emblemPosition)->set_scale(scale);
    addText(panel, classNameText(classNumber), CLASS_TEXT_SIZE, {emblemPosition.x, nameY});
}

void addTopClass(engine::Node& panel, const PanelFrame& frame, const ClassProgress& progress)
{
    addImage(panel, CLASS_NOW_IMAGE, {frame.fMiddleX, frame.fTop - TOP_BADGE_BELOW_TOP});
    addEmblem(panel, progress.nClass, {frame.fMiddleX, frame.fMiddleY + TOP_EMBLEM_Y}, frame.fMiddleY + TOP_NAME_Y);
    addImage(panel, WIN_POINT_GAUGE_IMAGE, {frame.fMiddleX, frame.fMiddleY + GAUGE_Y});
    for (int point = 0; point < progress.nWinPoints; ++point) {
        const float x = FIRST_WIN_POINT_X + WIN_POINT_DOT_SPACING * point;
        addImage(panel, WIN_POINT_DOT_IMAGE, {x, frame.fMiddleY + WIN_POINT_Y});
    }
}

void addClassSide(engine::Node& panel, const PanelFrame& frame, const ClassProgress& progress, const ClassSide& side)
{
    const float sideX = frame.fMiddleX + side.fOffsetX;
    const float arrowY = frame.fMiddleY + EMBLEM_Y;
    addImage(panel, side.szBadgeImage, {sideX, frame.fTop - SIDE_BADGE_BELOW_TOP});
    addEmblem(panel, progress.*side.pClass, {sideX, arrowY}, frame.fMiddleY + SIDE_NAME_Y, CLASS_SIDE_EMBLEM_SCALE);
    for (int arrow = 0; arrow < CLASS_ARROWS_PER_SIDE; ++arrow)
        addImage(panel, side.szEmptyArrowImage, {frame.fMiddleX + side.arrowOffset(arrow), arrowY});
    for (int arrow = 0; arrow < progress.*side.pFilledArrows; ++arrow) {
        engine::Sprite* pFilled =
            addImage(panel, side.szFilledArrowImage, {frame.fMiddleX + side.arrowOffset(arrow), arrowY});
        pFilled->run_action(makeArrowBlink());
    }
}

void addLadderClass(engine::Node& panel, const PanelFrame& frame, const ClassProgress& progress)
{
    addImage(panel, CLASS_NOW_IMAGE, {frame.fMiddleX, frame.fTop - BADGE_BELOW_TOP});
    addEmblem(panel, progress.nClass, {frame.fMiddleX, frame.fMiddleY + EMBLEM_Y}, frame.fMiddleY + NAME_Y);
    for (const ClassSide& side : CLASS_SIDES)
        addClassSide(panel, frame, progress, side);
}

}  // namespace

void MenuScene::set_myclassinfo()
{
    // Drawn again right after the starting class is chosen: start afresh.
    m_pMyClassBack->remove_all_children();
    const ClassProgress progress = classProgress();
    if (progress.nClass == 0)
        return;
    const engine::Size size = m_pMyClassBack->content_size();
    const PanelFrame frame{size.width / 2, size.height / 2, size.height};
    addRecordLine(*m_pMyClassBack, frame);
    if (progress.nClass == CLASS_TOP)
        addTopClass(*m_pMyClassBack, frame, progress);
    else
        addLadderClass(*m_pMyClassBack, frame, progress);
}
