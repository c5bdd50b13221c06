/*
 * Starts a program from the constructor and turns its output into a log and a status line.
 * Arriving bytes go through readOutput, which holds back an unfinished line per channel in
 * m_pending and sorts the complete ones into dropped, progress or log. It also remembers the
 * latest error line, which finished may quote once it has read the rest of both channels. The
 * single button stops the process while it runs and closes the window afterwards.
 */
#include "ImportDialog.hpp"

#include "Application.hpp"
#include "LoggerBackend.hpp"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtGui/QTextCursor>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace Zarovia {

namespace {

// The class has no Q_OBJECT macro, so tr() would look the texts up under a base class; the context
// is named here instead.
QString importText(const char* text)
{
    return QCoreApplication::translate("ImportDialog", text);
}

// A line of the importer's log, which its log file keeps: "NOTIC [0.012345] ..." (the level's name
// and the seconds since its start). Not a message for the user.
bool isLogLine(const QString& line)
{
    // Built once, on the first call, from the names the logger itself gives its levels, so the two
    // cannot drift apart.
    static const QRegularExpression pattern = [] {
        QStringList levels;
        for (int level = 0; level <= 7; ++level)
            levels << QRegularExpression::escape(QString::fromLatin1(Kestrum::loggerLevelName(level)));
        return QRegularExpression(QStringLiteral("^(%1) \\[-?\\d+\\.\\d+\\] ").arg(levels.join(QLatin1Char('|'))));
    }();
    return pattern.match(line).hasMatch();
}

// "[12 / 340]", the importer's progress report.
bool isProgress(const QString& line, QString& text)
{
    // Anchored at both ends: "[12 / 340]" becomes "12 of 340 done", while "[12 / 340] files" stays
    // an ordinary line. The text is left untouched when nothing matches.
    static const QRegularExpression pattern(QStringLiteral("^\\[(\\d+) / (\\d+)\\]$"));
    const auto                      match = pattern.match(line);
    if (!match.hasMatch())
        return false;
    text = importText("%1 of %2 done").arg(match.captured(1), match.captured(2));
    return true;
}

}

ImportDialog::ImportDialog(const QString& program, const QStringList& arguments, const QString& heading, QWidget* parent)
    : QDialog(parent)
    , m_heading(heading)
{
    setObjectName(QStringLiteral("ImportDialog"));
    setWindowTitle(importText("Resource converter"));
    resize(640, 360);

    auto* layout = new QVBoxLayout(this);
    m_status     = new QLabel(heading, this);
    m_status->setObjectName(QStringLiteral("labelStatus"));
    m_status->setWordWrap(true);
    m_log = new QPlainTextEdit(this);
    m_log->setObjectName(QStringLiteral("textLog"));
    m_log->setReadOnly(true);
    m_button = new QPushButton(importText("Stop"), this);
    m_button->setObjectName(QStringLiteral("pushButtonStop"));
    layout->addWidget(m_status);
    layout->addWidget(m_log, 1);
    layout->addWidget(m_button, 0, Qt::AlignRight);

    connect(m_button, &QPushButton::clicked, this, [this] {
        if (isRunning())
            stop();
        else
            accept();
    });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(QProcess::StandardOutput); });
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] { readOutput(QProcess::StandardError); });
    connect(&m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &ImportDialog::finished);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess does not emit finished when the start fails, so the closing state has to be set
        // here.
        if (error == QProcess::FailedToStart) {
            setStatus(importText("The converter could not be started: %1").arg(m_process.errorString()));
            m_button->setText(importText("Close"));
        }
    });
    // Started last, when every signal is connected and the widgets the handlers use exist.
    m_process.start(program, arguments);
}

ImportDialog::~ImportDialog()
{
    if (isRunning()) {
        // waitForFinished can still deliver the finished signal, so this has to happen while the
        // members and child widgets are alive.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Escape and the window's close button both end up here.
void ImportDialog::reject()
{
    if (isRunning())
        stop();
    QDialog::reject();
}

void ImportDialog::stop()
{
    // A killed process counts as a crash exit, so finished then shows the text for a stopped run.
    // The wait is limited to five seconds.
    m_process.kill();
    m_process.waitForFinished(5000);
}

void ImportDialog::readOutput(QProcess::ProcessChannel channel)
{
    // readAll reads from the current channel only, so it has to be selected first.
    m_process.setReadChannel(channel);
    QString& pending = m_pending[channel == QProcess::StandardError ? 1 : 0];
    pending += QString::fromUtf8(m_process.readAll());
    // A terminal's progress line ends in "\r"; here every report ends its line.
    pending.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // With "a\nb\nc" pending, end is 3: "a" and "b" are handled now and "c" waits for its line
    // end. A "\r\n" yields an extra empty line, which is not shown.
    const int end = pending.lastIndexOf(QLatin1Char('\n'));
    if (end < 0)
        return;
    const QStringList lines = pending.left(end).split(QLatin1Char('\n'));
    pending                 = pending.mid(end + 1);
    for (const QString& line : lines) {
        // Skipped before the error line is noted, so a log line cannot become the reason of a
        // failure.
        if (isLogLine(line))
            continue;
        if (channel == QProcess::StandardError && !line.trimmed().isEmpty())
            m_lastError = line.trimmed();
        QString progress;
        if (isProgress(line, progress))
            setStatus(progress);
        else if (!line.isEmpty())
            appendLine(line);
    }
}

void ImportDialog::appendLine(const QString& line)
{
    // The log follows the output.
    m_log->appendPlainText(line);
    m_log->moveCursor(QTextCursor::End);
    m_log->ensureCursorVisible();
}

void ImportDialog::setStatus(const QString& text)
{
    // The heading stays on top; only the text below it is replaced.
    m_status->setText(m_heading + QLatin1Char('\n') + text);
}

void ImportDialog::finished(int exitCode, QProcess::ExitStatus status)
{
    // Output may still be unread when the process ends, and the failure text below depends on the
    // last error line.
    readOutput(QProcess::StandardOutput);
    readOutput(QProcess::StandardError);
    for (int channel = 0; channel < 2; ++channel) {
        // A last line without a line end is still held here and would otherwise be lost.
        QString& rest = m_pending[channel];
        if (!isLogLine(rest)) {
            if (channel == 1 && !rest.trimmed().isEmpty())
                m_lastError = rest.trimmed();
            if (!rest.isEmpty())
                appendLine(rest);
        }
        rest.clear();
    }
    // The crash check comes first because an exit code means nothing after a crash. In the failure
    // text the error line is inserted last, so a "%1" inside it is not replaced.
    if (status == QProcess::CrashExit)
        setStatus(importText("The converter was stopped before it finished. Start it again to go on."));
    else if (exitCode == 0 && Gui::hasImportedPictures())
        setStatus(importText("Finished. The programs show the imported pictures from their next start."));
    else if (exitCode == 0)
        setStatus(importText("Finished, but the installation held few of the game's pictures: the programs keep showing "
                             "placeholders for the others."));
    else if (!m_lastError.isEmpty())
        setStatus(importText("The converter failed (exit code %1): %2").arg(exitCode).arg(m_lastError));
    else
        setStatus(importText("The converter failed (exit code %1); its messages are below.").arg(exitCode));
    m_button->setText(importText("Close"));
}

}
