#pragma once

#include <QtCore/QString>

namespace Zarovia::SkirmishBench {

// The widget with its object name set, for building a form in one expression.
template<class T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}
