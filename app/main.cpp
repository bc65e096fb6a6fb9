#include "app/CVekDozov2App.h"
#include "core/Version.h"
#include "core/boards/BoardCatalog.h"
#include "core/desktop/DisplayProblem.h"
#include "core/settings/CPreference.h"
#include "platform/dbus/DesktopNotification.h"
#include "platform/x11/DisplayProbe.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QtGlobal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr int kUsageError = 2;
constexpr int kNoDisplay = 1;
// How long an X display may take to answer before the start gives up on it. A live server answers in
// milliseconds, also on a busy machine.
constexpr std::chrono::milliseconds kDisplayAnswer{5000};

// The value of the last --settings option exactly as the system gave it: a file name is bytes, and one
// that is not UTF-8 must reach the file system unchanged, not through a QString.
std::string rawSettingsValue(int argc, char** argv)
{
    constexpr std::string_view kOption = "--settings";
    std::string value;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--")
            break;
        if (arg == kOption && i + 1 < argc)
            value = argv[++i];
        else if (arg.starts_with(kOption) && arg.size() > kOption.size() && arg[kOption.size()] == '=')
            value = std::string(arg.substr(kOption.size() + 1));
    }
    return value;
}

// A name made absolute against the working folder, its bytes kept.
std::string absolutePath(std::string path)
{
    if (path.starts_with('/'))
        return path;
    std::string folder;
    if (char* cwd = ::getcwd(nullptr, 0)) {
        folder = cwd;
        std::free(cwd);
    }
    if (folder.empty())
        return path;
    return folder + (folder.ends_with('/') ? "" : "/") + path;
}

// True when Qt is to open its window on X11: the platform is not chosen, or chosen as xcb alone. Any
// other choice (offscreen, a native Wayland window) is left to Qt.
bool opensOnX11(const QByteArray& platform)
{
    return platform.isEmpty() || (platform.split(':').constFirst() == "xcb" && !platform.contains(';'));
}

// Finds out, before anything needs a display, whether the window can open at all; Qt would otherwise
// end the process with an abort. Says what is missing and what to do, on standard error and as a desktop
// notification. Returns -1 to go on, otherwise the status to exit with.
int checkDisplay()
{
    if (!opensOnX11(qgetenv("QT_QPA_PLATFORM")))
        return -1;
    const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
    vek::DisplayProblem problem = vek::DisplayProblem::None;
    if (display.empty()) {
        problem = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                      ? vek::DisplayProblem::NoDisplay
                      : vek::DisplayProblem::WaylandWithoutXWayland;
    } else {
        switch (vek::probeDisplay(display, kDisplayAnswer)) {
        case vek::DisplayAnswer::Answered:
            return -1;
        case vek::DisplayAnswer::Refused:
            problem = vek::DisplayProblem::Refused;
            break;
        case vek::DisplayAnswer::Silent:
            problem = vek::DisplayProblem::NoAnswer;
            break;
        }
    }
    const vek::DisplayProblemText text = vek::displayProblemText(
        problem,
        vek::desktopKindFrom(qgetenv("XDG_CURRENT_DESKTOP").constData(), qgetenv("SWAYSOCK").constData()),
        display, int(kDisplayAnswer.count() / 1000));
    vek::tellPlayer(QString::fromStdString(text.summary), QString::fromStdString(text.body));
    return kNoDisplay;
}

// --check-board FILE...: each file read as the overlay reads the board folders, with the built-in boards
// and every file before it, so that two files of one id are found too. A name reaches the file system as
// the system's bytes for it.
int checkBoardFiles(const QStringList& files)
{
    vek::BoardCatalog catalog = vek::BoardCatalog::builtin();
    bool good = true;
    for (const QString& file : files) {
        const QByteArray name = QFile::encodeName(file);
        const std::size_t boardsBefore = catalog.boards().size();
        const std::size_t problemsBefore = catalog.problems().size();
        catalog.addFile(std::string(name.constData(), std::size_t(name.size())));
        for (std::size_t p = problemsBefore; p < catalog.problems().size(); ++p) {
            for (const vek::BoardFileProblem& problem : catalog.problems()[p].problems)
                std::fprintf(stderr, "%s: %s\n", name.constData(), problem.message().c_str());
            good = false;
        }
        if (catalog.boards().size() == boardsBefore && catalog.problems().size() == problemsBefore)
            std::printf("%s: 기본 보드와 같은 파일입니다\n", name.constData());
        if (catalog.boards().size() > boardsBefore) {
            const vek::BoardDefinition& board = *catalog.boards().back().definition;
            std::printf("%s: 보드 `%s` (%s, 슬롯 %zu개): 쓸 수 있습니다\n", name.constData(),
                        board.id.c_str(), board.caption.c_str(), board.slots.size());
        }
    }
    return good ? 0 : 1;
}

// Reads the command line before any window or sound exists, so that --help, --version and a mistyped
// option need neither a display nor a sound server, then checks that there is a display to open the
// window on. Returns -1 to go on with the overlay, otherwise the status to exit with.
int readCommandLine(int argc, char** argv, bool& settingsGiven)
{
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vekdozov2"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A respawn timer overlay: counts down monster respawns and the field-boss chain beside "
        "the game, driven by the numeric keypad."));
    // Qt's own help option would also offer --help-all, Qt's options, which this program does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays these options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Read and save the settings in <file> instead of \"%1\" in the folder the overlay was "
                       "started from or, when there is none there, in ~/.config/%2.")
            .arg(QString::fromUtf8(CPreference::kFileName),
                 QString::fromUtf8(CPreference::kConfigFolderName)),
        QStringLiteral("file"));
    parser.addOption(settings);
    const QCommandLineOption checkBoard(
        QStringLiteral("check-board"),
        QStringLiteral("Check the board files given and say what is wrong with each on standard error; "
                       "the status is 0 when every file is good. Needs no display."));
    parser.addOption(checkBoard);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Board files, with --check-board."),
                                 QStringLiteral("[file...]"));

    const auto fail = [](const QString& message) {
        std::fprintf(stderr, "vekdozov2: %s\nTry 'vekdozov2 --help' for the options.\n", qPrintable(message));
        return kUsageError;
    };
    if (!parser.parse(QCoreApplication::arguments()))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("vekdozov2 %s\n", VEK_VERSION);
        return 0;
    }
    if (parser.isSet(checkBoard)) {
        if (parser.positionalArguments().isEmpty())
            return fail(QStringLiteral("--check-board needs one board file or more."));
        return checkBoardFiles(parser.positionalArguments());
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(settings)) {
        const std::string path = rawSettingsValue(argc, argv);
        if (path.empty())
            return fail(QStringLiteral("--settings needs a file name."));
        // Made absolute now, so that the file stays the same whatever the working folder later is.
        CPreference::SetPathOverride(absolutePath(path));
        settingsGiven = true;
    } else {
        CPreference::UseFileFoundAtStart();
    }
    return checkDisplay();
}

} // namespace

int main(int argc, char** argv)
{
    bool settingsGiven = false;
    if (const int status = readCommandLine(argc, argv, settingsGiven); status >= 0)
        return status;

    // Staying on top and hearing the desktop's keys need X11: under Wayland run through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Every repaint of a shared-memory backing store that touches what the last one sent (the clock
    // label, once a second) first waits for a round trip to the X server, which wakes two threads for
    // nothing. The overlay's repaints are a few small labels: sent over the socket they cost less.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    CVekDozov2App application(argc, argv);
    application.setSettingsGiven(settingsGiven);
    application.InitInstance();
    return 0;
}
