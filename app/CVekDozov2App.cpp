#include "app/CVekDozov2App.h"

#include <QFont>
#include <QFontDatabase>

#include "app/CVekDozov2Dlg.h"
#include "app/KeyListener.h"
#include "app/Resources.h"
#include "settings/AlarmSound.h"
#include "settings/EmbeddedWaves.h"
#include "settings/PulseAlarmPlayer.h"

namespace {
CVekDozov2App* g_application = nullptr;
}

namespace vek {

void installUiFont()
{
    QFont font(QStringLiteral("NanumGothic"));
    font.setFamilies({QStringLiteral("NanumGothic"), QStringLiteral("NanumBarunGothic"),
                      QStringLiteral("Noto Sans CJK KR"), QStringLiteral("UnDotum"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(9);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
}

}  // namespace vek

CVekDozov2App::CVekDozov2App(int& argc, char** argv) : m_application(argc, argv)
{
    g_application = this;
    vek::initResources();
    QApplication::setApplicationName(QStringLiteral("vekdozov2"));
    QApplication::setApplicationVersion(QStringLiteral("1.4.1"));
    QApplication::setDesktopFileName(QStringLiteral("vekdozov2"));
}

CVekDozov2App::~CVekDozov2App() { g_application = nullptr; }

CVekDozov2App* CVekDozov2App::instance() { return g_application; }

bool CVekDozov2App::InitInstance()
{
    vek::installUiFont();

    vek::PulseAlarmPlayer player(vek::decodeEmbeddedWaves());
    vek::installAlarmPlayer(&player);
    {
        vek::VornaxKeyListener keyListener;
        auto dialog = std::make_unique<CVekDozov2Dlg>(&keyListener);
        m_pMainWnd = dialog.get();
        dialog->OnInitDialog();
        dialog->exec();
        dialog.reset();  // removes the key listener first, then the pages
        m_pMainWnd = nullptr;
    }
    vek::installAlarmPlayer(nullptr);
    return false;
}
