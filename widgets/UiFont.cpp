#include "widgets/UiFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace vek {

namespace {

constexpr int kPointSize = 9;

} // namespace

QStringList koreanUiFamilies()
{
    // fonts-nanum, then fonts-noto-cjk, then fonts-unfonts-core.
    return {QStringLiteral("NanumGothic"), QStringLiteral("NanumBarunGothic"),
            QStringLiteral("Noto Sans CJK KR"), QStringLiteral("UnDotum")};
}

QString chooseUiFamily(const QStringList& installed)
{
    for (const QString& family : koreanUiFamilies()) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return {};
}

QFont uiFont(const QStringList& installed)
{
    const QString chosen = chooseUiFamily(installed);
    QStringList families;
    if (!chosen.isEmpty())
        families << chosen;
    for (const QString& family : koreanUiFamilies()) {
        if (family != chosen)
            families << family;
    }
    families << QStringLiteral("DejaVu Sans");
    QFont font(families.constFirst());
    font.setFamilies(families);
    font.setPointSize(kPointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void installUiFont()
{
    QApplication::setFont(uiFont(QFontDatabase::families()));
}

} // namespace vek
