#pragma once

#include <QtCore/QString>
#include <QtWidgets/QFrame>

#include <memory>

namespace Zarovia {

// One button for each main program and "Exit". A program is started detached, with no arguments,
// from the program folder given at construction (its absolute path, never a bare name); a program
// that is missing or does not start is reported on standard error and in a warning box, and the
// window stays open.
class LauncherWindow : public QFrame {
public:
    explicit LauncherWindow(const QString& programFolder);
    ~LauncherWindow() override;

    // The file names of the three programs on this platform.
    static const QString s_emulator;
    static const QString s_converter;
    static const QString s_generator;

private:
    void startProgram(const QString& fileName);

    struct Form;
    std::unique_ptr<Form> m_form;
    QString               m_programFolder;
};

}
