#include "app/CVekDozov2App.h"
#include "core/Version.h"
#include "core/settings/CPreference.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

constexpr int kUsageError = 2;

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

// Reads the command line before any window or sound exists, so that --help, --version and a mistyped
// option need neither a display nor a sound server. Returns -1 to go on with the overlay, otherwise
// the status to exit with.
int readCommandLine(int argc, char** argv)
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
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst()));
    if (parser.isSet(settings)) {
        const std::string path = rawSettingsValue(argc, argv);
        if (path.empty())
            return fail(QStringLiteral("--settings needs a file name."));
        // Made absolute now, so that the file stays the same whatever the working folder later is.
        CPreference::SetPathOverride(absolutePath(path));
    } else {
        CPreference::UseFileFoundAtStart();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int status = readCommandLine(argc, argv); status >= 0)
        return status;

    // Staying on top and hearing the desktop's keys need X11: under Wayland run through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    CVekDozov2App application(argc, argv);
    application.InitInstance();
    return 0;
}
