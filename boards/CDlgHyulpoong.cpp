#include "boards/CDlgHyulpoong.h"

#include "core/ResourceIds.h"
#include "core/boards/HyulpoongBoard.h"

namespace {

// Control ids of the page's template.
constexpr int IDC_SUMMARY = 1051;
constexpr int IDC_SLOT1 = 1002, IDC_SLOT2 = 1011, IDC_SLOT3 = 1012;
constexpr int IDC_SLOT4 = 1014, IDC_SLOT5 = 1015, IDC_SLOT6 = 1024;
constexpr int IDC_SLOT7 = 1016, IDC_SLOT8 = 1017, IDC_SLOT9 = 1018;

// Keypad order: 7 8 9 on top, 4 5 6 in the middle, 1 2 3 at the bottom; 54 x 48 units each.
const vek::BoardPage::Template kTemplate{IDC_SUMMARY,
                                         {
                                             {7, IDC_SLOT7, QRect(6, 48, 54, 48)},
                                             {8, IDC_SLOT8, QRect(66, 48, 54, 48)},
                                             {9, IDC_SLOT9, QRect(126, 48, 54, 48)},
                                             {4, IDC_SLOT4, QRect(6, 102, 54, 48)},
                                             {5, IDC_SLOT5, QRect(66, 102, 54, 48)},
                                             {6, IDC_SLOT6, QRect(126, 102, 54, 48)},
                                             {1, IDC_SLOT1, QRect(6, 156, 54, 48)},
                                             {2, IDC_SLOT2, QRect(66, 156, 54, 48)},
                                             {3, IDC_SLOT3, QRect(126, 156, 54, 48)},
                                         },
                                         false};

} // namespace

CDlgHyulpoong::CDlgHyulpoong(vek::AlarmPlayer& alarm)
    : vek::BoardPage("CDlgHyulpoong", vek::res::kBitmapHyulpoongMap, kTemplate, &boardOf<vek::HyulpoongBoard>,
                     alarm)
{
}
