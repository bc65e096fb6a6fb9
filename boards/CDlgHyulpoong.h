#pragma once

#include "boards/BoardPage.h"

// The spawn-point page, tab "혈풍사막": nine slot buttons laid out like the numeric keypad.
class CDlgHyulpoong : public vek::BoardPage
{
    Q_OBJECT

public:
    explicit CDlgHyulpoong(vek::AlarmPlayer& alarm);
};
