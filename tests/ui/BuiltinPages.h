#pragma once

#include "boards/BoardPage.h"

// The built-in boards' pages, as the widget tests make them.
class CDlgHyulpoong : public vek::BoardPage
{
public:
    explicit CDlgHyulpoong(vek::AlarmPlayer& alarm)
        : vek::BoardPage(*vek::builtinBoards().find("hyulpoong"), alarm)
    {
    }
};

class CDlgBuyodo : public vek::BoardPage
{
public:
    explicit CDlgBuyodo(vek::AlarmPlayer& alarm) : vek::BoardPage(*vek::builtinBoards().find("buyodo"), alarm)
    {
    }
};
