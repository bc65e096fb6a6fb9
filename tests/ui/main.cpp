// Entry point of the widget tests: a QApplication on the offscreen platform, the program's font and
// resources, then every test. A test file with a main() of its own keeps its own.
#include "widgets/Resources.h"
#include "widgets/UiFont.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Also when ctest lists the tests, which it does without the tests' environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vek::initResources();
    vek::installUiFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
