#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QFrame>

#include <filesystem>
#include <memory>

namespace Zarovia {

// What a finished setup window asks for.
struct InstallRequest {
    std::filesystem::path programFolder; // the folder Setup runs from
    QString               root;          // the installation root as typed
    std::filesystem::path desktopFolder; // where the shortcut goes
    bool                  shortcut      = true;
    bool                  startLauncher = true;
};

// The post-install window: the installation root and the two choices. Closing it by any other
// way than "Finish installation" leaves it unfinished.
class SetupWindow : public QFrame {
public:
    explicit SetupWindow(const QString& programFolder);
    ~SetupWindow() override;

    bool isFinished() const { return m_finished; }
    // The choices of the window, without the desktop folder.
    InstallRequest request() const;

    // A folder chosen in the folder dialog as the installation root: its "Zarovia" subfolder
    // unless its path ends with "Zarovia".
    static QString rootForChosenFolder(const QString& chosen);

private:
    void browse();

    struct Form;
    std::unique_ptr<Form> m_form;
    QString               m_programFolder;
    bool                  m_finished = false;
};

// The registry key and value of the installation root, and the marker file of an unpacked folder.
extern const QString     s_registryKey;
extern const QString     s_registryValue;
extern const char* const s_markerFile;
// The launcher's file name on this platform.
extern const char* const s_launcherFile;

// Installs: the program folder is copied into the root (or, when it is the root, its marker file
// removed), then the root is stored, the shortcut made (in the desktop folder, created when missing,
// with the launcher's installed icon) and the launcher started, as asked. A root
// that is empty, relative or inside the program folder is refused, and a failed copy or removal
// ends the installation before anything is stored. The problems in order; empty on success.
QStringList install(const InstallRequest& request);

// The folder Setup was started from, as it was started (startedAs, the program's first argument,
// found on the search path when it names no folder): links to the program file are followed, links
// among its folders kept. The resolved folder of the running program when that path does not lead
// to it.
QString startedFromFolder(const std::string& startedAs, const QString& resolvedFolder);

// Shows the window, runs the event loop and installs when the window was finished; problems go to
// standard error and a message box. The event loop's result, or 1 when the installation failed.
int runSetup(const QString& programFolder, const std::filesystem::path& desktopFolder);

}
