#pragma once

#include <QtCore/QList>

class QAbstractButton;
class QObject;
class QStackedWidget;
class QWidget;

namespace Zarovia::Gui {

// Makes the page of the clicked button current and checks that button alone; the two lists go in
// the same order.
void showPageOf(QObject* clicked, const QList<QAbstractButton*>& buttons, const QList<QWidget*>& pages, QStackedWidget* stack);

}
