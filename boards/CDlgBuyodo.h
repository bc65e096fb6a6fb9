#pragma once

#include "boards/BoardPage.h"

// The field-boss page, tab "부유도": six slot buttons in two rows.
class CDlgBuyodo : public vek::BoardPage
{
    Q_OBJECT

public:
    explicit CDlgBuyodo(vek::AlarmPlayer& alarm);
};
