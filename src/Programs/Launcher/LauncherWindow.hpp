#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QFrame>

#include <functional>
#include <memory>

class QLabel;

namespace Zarovia {

class ImportDialog;

// One button for each main program and "Exit". A program is started from the program folder given
// at construction (its absolute path, never a bare name); a program that is missing or does not
// start is reported on standard error and in a warning box, and the window stays open. The battle
// emulator and the map generator start detached, with no arguments. The resource converter imports
// the installation the finder finds (or the folder the user picks) into the user's resource folder,
// in a window that shows its messages and progress. While nothing is imported a line says so, until
// a closed converter window leaves packs behind.
class LauncherWindow : public QFrame {
public:
    explicit LauncherWindow(const QString& programFolder);
    ~LauncherWindow() override;

    // Asks for the folder of the game installation when the finder finds none: the parent window,
    // the question's title and the folder it starts in; the chosen folder, or empty when the user
    // cancels. By default the platform's folder dialog; a test gives its own answer.
    using FolderQuestion = std::function<QString(QWidget* parent, const QString& title, const QString& start)>;
    void setFolderQuestion(FolderQuestion question);

    // The file names of the three programs on this platform.
    static const QString s_emulator;
    static const QString s_converter;
    static const QString s_generator;

private:
    bool checkProgram(const QString& path);
    void report(const QString& problem);
    void startProgram(const QString& fileName);
    void startConverter();

    struct Form;
    std::unique_ptr<Form>  m_form;
    QString                m_programFolder;
    QPointer<ImportDialog> m_import;
    QLabel*                m_notice = nullptr;
    FolderQuestion         m_askFolder;
};

}
