/*
 * Registers a handler that turns each Qt message into one log line, choosing the level from the
 * message type and, for one known warning, from its text.
 */
#include "QtMessageLog.hpp"

#include "Logger.hpp"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

namespace Zarovia::Gui {

namespace {

int qtMessageLogLevel(QtMsgType type, const QString& message)
{
    switch (type) {
        case QtDebugMsg: return Kestrum::LogLevel::Debug;
        case QtWarningMsg:
            return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ? Kestrum::LogLevel::Debug
                                                                                                : Kestrum::LogLevel::Warning;
        case QtCriticalMsg: return Kestrum::LogLevel::Error;
        case QtFatalMsg: return Kestrum::LogLevel::Emergency;
        case QtInfoMsg: return Kestrum::LogLevel::Info;
    }
    // Reached only by a type value outside the enumerators above.
    return Kestrum::LogLevel::Debug;
}

void logQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt leaves the file name null when it has no source position, so an empty text replaces it.
    Kestrum::Logger(qtMessageLogLevel(type, message))
        << "QT:" << message.toUtf8().constData() << "(" << (context.file ? context.file : "") << ":" << context.line << ")";
}

}

void installQtMessageLog()
{
    qInstallMessageHandler(logQtMessage);
}

}
