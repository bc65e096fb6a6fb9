#include "widgets/UiFont.h"

#include <QApplication>
#include <QFont>

namespace vek {

void installUiFont()
{
    QFont font(QStringLiteral("NanumGothic"));
    font.setFamilies({QStringLiteral("NanumGothic"), QStringLiteral("NanumBarunGothic"),
                      QStringLiteral("Noto Sans CJK KR"), QStringLiteral("UnDotum"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSize(9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

} // namespace vek
