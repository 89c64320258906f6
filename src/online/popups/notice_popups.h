#pragma once

#include <memory>

#include "ui/base_popup.h"

// The two notices that end an online game early: a message and a close
// button, which goes to the game screen.
class MultiNoticePopup : public BasePopup {
protected:
    bool initNotice(std::int8_t kind, int message);
};

// The opponent left the room (kind 18).
class MultiOppLeavePopup : public MultiNoticePopup {
public:
    static std::unique_ptr<MultiOppLeavePopup> createPopup();
    bool init() override;
};

// The connection failed (kind 19).
class MultiErrorPopup : public MultiNoticePopup {
public:
    static std::unique_ptr<MultiErrorPopup> createPopup();
    bool init() override;
};
