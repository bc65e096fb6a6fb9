#include "boards/CDlgBuyodo.h"

#include "core/ResourceIds.h"
#include "core/boards/BuyodoBoard.h"

namespace {

// Control ids of the page's template. The template's five hidden owner-drawn buttons are not used.
constexpr int IDC_SUMMARY = 1052;
constexpr int IDC_SLOT1 = 1002, IDC_SLOT2 = 1011, IDC_SLOT3 = 1012;
constexpr int IDC_SLOT4 = 1014, IDC_SLOT5 = 1015, IDC_SLOT6 = 1024;

// 폭열신조, 월석고룡, 수호신장 above; 빙백신조, 대왕고룡, 월각수 below; 54 x 72 units each.
const vek::BoardPage::Template kTemplate{IDC_SUMMARY,
                                         {
                                             {4, IDC_SLOT4, QRect(6, 54, 54, 72)},
                                             {5, IDC_SLOT5, QRect(66, 54, 54, 72)},
                                             {6, IDC_SLOT6, QRect(126, 54, 54, 72)},
                                             {1, IDC_SLOT1, QRect(6, 132, 54, 72)},
                                             {2, IDC_SLOT2, QRect(66, 132, 54, 72)},
                                             {3, IDC_SLOT3, QRect(126, 132, 54, 72)},
                                         },
                                         true};

} // namespace

// The page loads the see-through picture; the main window gives it the island map on the first tab change.
CDlgBuyodo::CDlgBuyodo(vek::AlarmPlayer& alarm)
    : vek::BoardPage("CDlgBuyodo", vek::res::kBitmapColourKey, kTemplate, &boardOf<vek::BuyodoBoard>, alarm)
{
}
