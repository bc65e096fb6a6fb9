#pragma once

#include "boards/BoardPage.h"

// The field-boss page, tab "부유도": six slot buttons in two rows.
class CDlgBuyodo : public BoardPage
{
    Q_OBJECT

public:
    explicit CDlgBuyodo(vek::AlarmPlayer& alarm);

protected:
    const Template& pageTemplate() const override;
    std::unique_ptr<vek::Board> makeBoard(vek::BoardDisplay& display, vek::TimeSource& time,
                                          vek::AlarmPlayer& alarm, vek::LoopErrorReporter& errors) override;
};
