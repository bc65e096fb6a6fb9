// Generates the program's icons and pictures into a resources folder:
//   vek-make-art <repo>/resources [--preview <folder>]
// The output is deterministic; --preview also writes enlarged icon sheets for a closer look.
#include "core/ResourceIds.h"
#include "tools/make-art/ArtKit.h"
#include "tools/make-art/IconArt.h"
#include "tools/make-art/ManualArt.h"
#include "tools/make-art/PictureArt.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <cstdio>

namespace {

constexpr int kBoardIcons[] = {vek::res::kIconLive, vek::res::kIconReadyRed, vek::res::kIconReadyGreen,
                               vek::res::kIconIdle, vek::res::kIconCounting};
// Every size of the icon theme that desktops look for, up to the 256 px of a large icon view.
constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256};
// The board icons show at 24 px: the larger files keep them sharp at 200 % and 400 % scale.
constexpr int kBoardIconLargerSizes[] = {48, 96};
constexpr int kManualPages[] = {vek::res::kBitmapManualKeys, vek::res::kBitmapManualIcons,
                                vek::res::kBitmapManualOptions, vek::res::kBitmapManualNotes,
                                vek::res::kBitmapManualMaker};

// Icons at their real size blown up without smoothing, on the grey of a button and on white.
QImage previewSheet(const QString& iconDir)
{
    const int zoom = 8;
    QImage sheet(6 * 26 * zoom, 2 * 26 * zoom + 60 + 256 + 10, QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 204));
    QPainter p(&sheet);
    int x = 0;
    for (int id : kBoardIcons) {
        const QImage icon(QString("%1/%2.png").arg(iconDir).arg(id));
        p.drawImage(QRect(x + zoom, zoom, 24 * zoom, 24 * zoom), icon);
        p.fillRect(QRect(x, 26 * zoom, 26 * zoom, 26 * zoom), Qt::white);
        p.drawImage(QRect(x + zoom, 27 * zoom, 24 * zoom, 24 * zoom), icon);
        p.drawImage(QPoint(x + 10, 52 * zoom + 10), icon);
        x += 26 * zoom;
    }
    x = 10;
    for (int size : kAppIconSizes) {
        const QImage icon(QString("%1/%2-%3.png").arg(iconDir).arg(vek::res::kIconApp).arg(size));
        p.drawImage(QPoint(x, 52 * zoom + 50), icon);
        x += size + 10;
    }
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "--preview")) {
        std::fprintf(stderr, "usage: vek-make-art <resources folder> [--preview <folder>]\n");
        return 2;
    }
    if (!art::loadFonts())
        return 1;

    const QDir out(args[1]);
    for (const char* sub : {"icons", "pictures", "manual"}) {
        if (!out.mkpath(sub)) {
            std::fprintf(stderr, "cannot create %s/%s\n", qPrintable(out.path()), sub);
            return 1;
        }
    }
    const QString icons = out.filePath("icons");
    const QString pictures = out.filePath("pictures");
    const QString manual = out.filePath("manual");

    bool ok = true;
    for (int id : kBoardIcons) {
        ok &= art::savePng(art::boardIcon(id, 24), QString("%1/%2.png").arg(icons).arg(id));
        for (int size : kBoardIconLargerSizes)
            ok &=
                art::savePng(art::boardIcon(id, size), QString("%1/%2-%3.png").arg(icons).arg(id).arg(size));
    }
    for (int size : kAppIconSizes)
        ok &= art::savePng(art::appIcon(size),
                           QString("%1/%2-%3.png").arg(icons).arg(vek::res::kIconApp).arg(size));
    ok &= art::saveAppIconSvg(QString("%1/%2.svg").arg(icons).arg(vek::res::kIconApp));

    ok &= art::savePng(art::hyulpoongMap(),
                       QString("%1/%2.png").arg(pictures).arg(vek::res::kBitmapHyulpoongMap));
    ok &= art::savePng(art::buyodoMap(), QString("%1/%2.png").arg(pictures).arg(vek::res::kBitmapBuyodoMap));
    ok &= art::savePng(art::colourKey(), QString("%1/%2.png").arg(pictures).arg(vek::res::kBitmapColourKey));
    ok &= art::savePng(art::settingsBackdrop(),
                       QString("%1/%2.png").arg(pictures).arg(vek::res::kBitmapSettings));

    // The manual shows the board icons, so they are written first.
    for (int id : kManualPages)
        ok &= art::savePng(art::manualPage(id, icons), QString("%1/%2.png").arg(manual).arg(id));

    if (args.size() == 4) {
        QDir().mkpath(args[3]);
        ok &= art::savePng(previewSheet(icons), QDir(args[3]).filePath("icons-preview.png"));
    }
    return ok ? 0 : 1;
}
