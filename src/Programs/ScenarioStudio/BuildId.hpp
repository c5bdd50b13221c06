#pragma once

#include <QtCore/QString>

namespace Zarovia {

// "yyyyddMM.HHmmss.<revision>" from a compiler date ("Jan  3 2024") and time ("00:44:57"); the day
// comes before the month.
QString makeBuildId(const char* date, const char* time, const QString& revision);

// The id of this build.
QString currentBuildId();

}
