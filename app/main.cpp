#include <QtGlobal>

#include "app/CVekDozov2App.h"

int main(int argc, char** argv)
{
    // Staying on top and hearing the desktop's keys need X11: under Wayland run through XWayland.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    CVekDozov2App application(argc, argv);
    application.InitInstance();
    return 0;
}
