#pragma once

#include "boards/BoardPage.h"

// The spawn-point page, tab "혈풍사막": nine slot buttons laid out like the numeric keypad.
class CDlgHyulpoong : public BoardPage
{
    Q_OBJECT

public:
    explicit CDlgHyulpoong(vek::AlarmPlayer& alarm);

protected:
    const Template& pageTemplate() const override;
    std::unique_ptr<vek::Board> makeBoard(vek::BoardDisplay& display, vek::TimeSource& time,
                                          vek::AlarmPlayer& alarm, vek::LoopErrorReporter& errors) override;
};
