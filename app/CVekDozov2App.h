#pragma once

#include <QApplication>
#include <memory>

class CVekDozov2Dlg;

// The application object: runs the main window as a modal dialog and ends the program when it closes.
class CVekDozov2App
{
public:
    CVekDozov2App(int& argc, char** argv);
    ~CVekDozov2App();

    // Runs the program; returns false so that the process ends when the main window has closed.
    bool InitInstance();

    // The command line named the settings file (--settings): a later start tells the player when the
    // overlay it raises uses another one.
    void setSettingsGiven(bool given) { m_settingsGiven = given; }

    static CVekDozov2App* instance();
    CVekDozov2Dlg* mainWindow() const { return m_pMainWnd; }

private:
    QApplication m_application;
    CVekDozov2Dlg* m_pMainWnd = nullptr;
    bool m_settingsGiven = false;
};
