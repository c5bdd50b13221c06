/*
 * Turns the date and time texts the compiler sets and a revision into the id of a build, parsing
 * both texts so that their parts can be put in another order.
 */
#include "BuildId.hpp"

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QTime>

#ifndef ZR_SOURCE_REVISION
#define ZR_SOURCE_REVISION "0000000"
#endif

namespace Zarovia {

QString makeBuildId(const char* date, const char* time, const QString& revision)
{
    // Month names such as "Jan" arrive in English, so they are not parsed with the user's locale.
    const QLocale english(QStringLiteral("en_US"));
    // The compiler pads a one-digit day with a second blank.
    const QDate day  = english.toDate(QString::fromLatin1(date).simplified(), QStringLiteral("MMM d yyyy"));
    const QTime hour = english.toTime(QString::fromLatin1(time), QStringLiteral("HH:mm:ss"));
    return day.toString(QStringLiteral("yyyyddMM")) + "." + hour.toString(QStringLiteral("HHmmss")) + "." + revision;
}

QString currentBuildId()
{
    return makeBuildId(__DATE__, __TIME__, QStringLiteral(ZR_SOURCE_REVISION));
}

}
