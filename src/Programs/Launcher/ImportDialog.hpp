#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Zarovia {

// Runs the importer and shows what it writes for the user: its messages and errors in a log, its
// progress and its end in the status line (a finished import that left most of the game's pictures
// out says so), a failure with the importer's last error line. The lines of its own log (which its
// log file keeps) are left out. "Stop" ends a run (a later run goes on where it stopped);
// closing the window stops it too.
class ImportDialog : public QDialog {
public:
    ImportDialog(const QString& program, const QStringList& arguments, const QString& heading, QWidget* parent);
    ~ImportDialog() override;

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

protected:
    void reject() override;

private:
    void readOutput(QProcess::ProcessChannel channel);
    void appendLine(const QString& line);
    void setStatus(const QString& text);
    void finished(int exitCode, QProcess::ExitStatus status);
    void stop();

    QProcess        m_process;
    QString         m_heading;
    QString         m_pending[2]; // an incomplete last line per channel
    QString         m_lastError;  // the last line on standard error: a failed run's reason
    QLabel*         m_status = nullptr;
    QPlainTextEdit* m_log    = nullptr;
    QPushButton*    m_button = nullptr;
};

}
