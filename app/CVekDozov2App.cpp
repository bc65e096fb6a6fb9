#include "app/CVekDozov2App.h"

#include "app/CVekDozov2Dlg.h"
#include "app/KeyListener.h"
#include "app/PartyLink.h"
#include "app/SingleInstance.h"
#include "core/Version.h"
#include "core/party/PartySecretFile.h"
#include "core/session/SessionKeeper.h"
#include "core/settings/CPreference.h"
#include "core/voice/VoiceAnnouncer.h"
#include "core/voice/VoiceCache.h"
#include "core/voice/VoiceWorker.h"
#include "platform/espeak/EspeakSynthesiser.h"
#include "platform/pulse/PulseAlarmPlayer.h"
#include "platform/x11/FocusOnRequest.h"
#include "platform/x11/WindowDestroyWatch.h"
#include "widgets/EmbeddedWaves.h"
#include "widgets/Resources.h"
#include "widgets/UiFont.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

CVekDozov2App* g_application = nullptr;
std::atomic<bool> g_mainWindowRunning{false};

// When the X server goes away, Qt ends the process with exit() from inside the main window's event
// loop, while the boards' loops and the sound thread still run; tearing down the program's statics
// under them could crash. Leave at once instead, with a failure status.
void leaveAtOnceIfMainWindowRunning()
{
    if (g_mainWindowRunning.load()) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

} // namespace

CVekDozov2App::CVekDozov2App(int& argc, char** argv) : m_application(argc, argv)
{
    g_application = this;
    vek::initResources();
    QApplication::setApplicationName(QStringLiteral("vekdozov2"));
    QApplication::setApplicationVersion(QStringLiteral(VEK_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vekdozov2"));
}

CVekDozov2App::~CVekDozov2App()
{
    g_application = nullptr;
}

CVekDozov2App* CVekDozov2App::instance()
{
    return g_application;
}

bool CVekDozov2App::InitInstance()
{
    // A second start brings the running overlay to the front and ends here.
    vek::SingleInstance single;
    if (!single.claim(m_settingsGiven))
        return false;

    vek::installUiFont();

    // The one alarm player: built before the main window and destroyed after it, so no board loop
    // and no preview can call it once it is gone.
    vek::PulseAlarmPlayer player(vek::decodeEmbeddedWaves());
    // The spoken alarm, built after the player it plays on and before the boards that speak through
    // it, and gone in the reverse order. The worker starts its thread, and the speech engine, only once
    // the option is on; the announcer's thread sleeps until there is something to say.
    vek::VoiceCache voiceCache;
    vek::VoiceWorker voiceWorker(voiceCache, []() -> std::unique_ptr<vek::VoiceSynthesiser> {
        return vek::EspeakSynthesiser::create();
    });
    vek::VoiceAnnouncer announcer(player, voiceCache);
    announcer.start();
    // Outlives the main window, so that the last change is on disk before the process ends.
    vek::SessionKeeper session(CPreference::pathInFolder(vek::SessionKeeper::kFileName));
    session.load();
    {
        vek::VornaxKeyListener keyListener;
        // Outlives the main window, which lets it go of the boards at its end.
        vek::PartyLink party(CPreference::pathInFolder(vek::PartySecretFile::kFileName));
        auto dialog = std::make_unique<CVekDozov2Dlg>(player, &keyListener);
        m_pMainWnd = dialog.get();
        dialog->SetSession(&session);
        dialog->SetVoice(&announcer, &voiceWorker);
        dialog->SetParty(&party);
        single.onRaiseRequested([window = dialog.get()] { window->RaiseAndFocus(); });
        dialog->OnInitDialog();
        // Whether alarms can be heard, on the settings page: told on the player's thread, shown on this one.
        player.setStateListener([help = &dialog->help()](bool heard, const std::string& why) {
            QMetaObject::invokeMethod(
                help,
                [help, heard, text = QString::fromStdString(why)] { help->SetSoundOutput(heard, text); },
                Qt::QueuedConnection);
        });
        vek::WindowDestroyWatch destroyWatch(dialog.get());
        vek::FocusOnRequest focusOnRequest(dialog.get());
        // Registered last, so it runs first of all exit handlers.
        std::atexit(&leaveAtOnceIfMainWindowRunning);
        g_mainWindowRunning = true;
        dialog->exec();
        g_mainWindowRunning = false;
        single.onRaiseRequested({});
        player.setStateListener({});
        session.attach({});
        dialog.reset(); // removes the key listener first, then stops the boards' loops, then the pages
        m_pMainWnd = nullptr;
    }
    return false;
}
