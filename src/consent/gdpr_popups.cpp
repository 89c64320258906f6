/*
 * Builds the two consent popups from tables: each popup's init hands its kind and its table to
 * init_board, which sets up the common popup, adds the board image and places the parts on it.
 * Another picture or button on a board takes just one more table row.
 */
#include "consent/gdpr_popups.h"

#include "ui/layout.h"

namespace {

constexpr int BOARD_Z_ORDER = 1;
// The two buttons lie 150 either side of the title's x: 338.5 - 150 = 188.5 and 338.5 + 150 =
// 488.5.
constexpr engine::Vec2 LEFT_BUTTON_POSITION{188.5f, 120};
constexpr engine::Vec2 RIGHT_BUTTON_POSITION{488.5f, 120};

constexpr GdprBoardPart AGREE_PARTS[] = {
    {"gdpr/title_gdpr.webp", GDPR_TITLE_POSITION, GDPR_PICTURE},
    {"gdpr/content_gdpr.webp", GDPR_CONTENT_POSITION, GDPR_PICTURE},
    {"gdpr/bt_agree_b.webp", LEFT_BUTTON_POSITION, GDPR_TAG_AGREE},
    {"gdpr/bt_disagree.webp", RIGHT_BUTTON_POSITION, GDPR_TAG_DISAGREE},
    {GDPR_LEARN_MORE_IMAGE, GDPR_LEARN_MORE_POSITION, GDPR_TAG_LEARN_MORE},
};

constexpr GdprBoardPart NOTICE_PARTS[] = {
    {"gdpr/title_notice.webp", GDPR_TITLE_POSITION, GDPR_PICTURE},
    {"gdpr/content_notice.webp", GDPR_CONTENT_POSITION, GDPR_PICTURE},
    {"gdpr/bt_yes.webp", LEFT_BUTTON_POSITION, POPUP_TAG_YES},
    {"gdpr/bt_no.webp", RIGHT_BUTTON_POSITION, POPUP_TAG_CLOSE},
    {GDPR_LEARN_MORE_IMAGE, GDPR_LEARN_MORE_POSITION, GDPR_TAG_LEARN_MORE},
};

}  // namespace

bool GdprPopup::init_board(std::int8_t kind, std::span<const GdprBoardPart> parts)
{
    // On failure no part is added, and init returns the same false.
    if (!initPopup(kind))
        return false;
    engine::Sprite& board = *addImage(*this, GDPR_BOARD_IMAGE, visibleCentre(), BOARD_Z_ORDER);
    // Parts become children of the board, not of the popup, since their positions count from the
    // board's corner.
    for (const GdprBoardPart& part : parts) {
        if (part.tag == GDPR_PICTURE)
            addImage(board, part.szImage, part.position);
        else
            addPopupButton(board, part.szImage, part.tag, part.position);
    }
    return true;
}

std::unique_ptr<GdprAgreePopup> GdprAgreePopup::createPopup()
{
    return build<GdprAgreePopup>();
}

bool GdprAgreePopup::init()
{
    return init_board(POPUP_KIND_GDPR_AGREE, AGREE_PARTS);
}

std::unique_ptr<GdprNoticePopup> GdprNoticePopup::createPopup()
{
    return build<GdprNoticePopup>();
}

bool GdprNoticePopup::init()
{
    return init_board(POPUP_KIND_GDPR_NOTICE, NOTICE_PARTS);
}
