#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QList>
#include <QtCore/QVariant>
#include <QtCore/QMap>
#include <QtCore/QPointF>
#include <QtGui/QHoverEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsItem>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>

#include <utility>

namespace Zarovia::Testing {

// Runs the event loop until the condition holds or a generous guard time has passed.
template<class Condition>
bool spinUntil(Condition condition, int guardMs = 10000)
{
    QEventLoop loop;
    QTimer     guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(guardMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    poll.start(1);
    if (!condition())
        loop.exec();
    return condition();
}

// Sets the application property "currentLocale", by which record texts are looked up, while it
// lives; the earlier value comes back afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(const QString& locale)
        : m_previous(QCoreApplication::instance()->property("currentLocale"))
    {
        QCoreApplication::instance()->setProperty("currentLocale", locale);
    }
    ~ScopedLocale() { QCoreApplication::instance()->setProperty("currentLocale", m_previous); }
    ScopedLocale(const ScopedLocale&)            = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QVariant m_previous;
};

// Collects Qt's own messages (qDebug, qWarning, ...) while it lives; the earlier handler comes
// back afterwards. A capture made inside another takes the messages until it ends.
class QtMessageCapture {
public:
    QtMessageCapture()
        : m_outer(current())
        , m_previous(qInstallMessageHandler(&QtMessageCapture::handler))
    {
        current() = this;
    }
    ~QtMessageCapture()
    {
        current() = m_outer;
        qInstallMessageHandler(m_previous);
    }
    QtMessageCapture(const QtMessageCapture&)            = delete;
    QtMessageCapture& operator=(const QtMessageCapture&) = delete;

    // Messages of the category, or every message for an empty one.
    QStringList messages(const char* category = "") const
    {
        QStringList result;
        for (const auto& [messageCategory, text] : m_messages)
            if (!*category || messageCategory == category)
                result.append(text);
        return result;
    }

private:
    static QtMessageCapture*& current()
    {
        static QtMessageCapture* capture = nullptr;
        return capture;
    }
    static void handler(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (current())
            current()->m_messages.append({QString::fromUtf8(context.category ? context.category : ""), text});
    }

    QtMessageCapture*                  m_outer;
    QtMessageHandler                   m_previous;
    QList<std::pair<QString, QString>> m_messages;
};

// Hands the next modal dialog to the handler once it is shown, from the event loop that runs it:
// set it up, then call what opens the dialog with exec. The handler ends with accept, reject or
// close, or the exec never returns.
class ModalDialogHandler {
public:
    explicit ModalDialogHandler(std::function<void(QDialog*)> handler)
        : m_handler(std::move(handler))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_poll.stop();
            ++m_runs;
            m_handler(dialog);
        });
        m_poll.start(5);
    }

    // How many dialogs the handler got (0 or 1).
    int runs() const { return m_runs; }

private:
    std::function<void(QDialog*)> m_handler;
    QTimer                        m_poll;
    int                           m_runs = 0;
};

// The child widgets (at any depth, in creation order) of the C++ type T; for classes without a
// meta-object of their own, which findChildren can not tell from their base.
template<class T, class Base = QWidget>
QList<T*> childrenOfType(const QWidget* widget)
{
    QList<T*> result;
    for (Base* child : widget->findChildren<Base*>())
        if (auto* typed = dynamic_cast<T*>(child))
            result.append(typed);
    return result;
}

// Sends a hover enter or leave to the widget, as Qt does for widgets with WA_Hover; true when a
// receiver took it.
inline bool sendHover(QWidget* widget, QEvent::Type type)
{
    QHoverEvent event(type, QPointF(1, 1), QPointF(-1, -1));
    return QCoreApplication::sendEvent(widget, &event);
}

// Counts the events that pass it, by type. Installed first, it runs after every event filter
// installed later, so it sees what those filters let through to the object.
class EventCounter : public QObject {
public:
    explicit EventCounter(QObject* watched) { watched->installEventFilter(this); }

    int  count(QEvent::Type type) const { return m_counts.value(type); }
    void clear() { m_counts.clear(); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        ++m_counts[event->type()];
        return false;
    }

private:
    QMap<QEvent::Type, int> m_counts;
};

// A hover move over a scene item (which must be in a scene) at a point of its own coordinates,
// with the keyboard modifiers; true when the item took it.
inline bool sendItemHoverMove(QGraphicsItem* item, QPointF pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
    event.setPos(pos);
    event.setScenePos(item->mapToScene(pos));
    event.setLastPos(pos);
    event.setLastScenePos(event.scenePos());
    event.setModifiers(modifiers);
    return item->scene()->sendEvent(item, &event) && event.isAccepted();
}

// A mouse press or release (type) of one button on a scene item at a point of its own
// coordinates; true when the item accepted it.
inline bool sendItemMouse(QGraphicsItem* item, QEvent::Type type, QPointF pos, Qt::MouseButton button)
{
    QGraphicsSceneMouseEvent event(type);
    event.setPos(pos);
    event.setScenePos(item->mapToScene(pos));
    event.setButton(button);
    event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::MouseButtons(button));
    event.setAccepted(true);
    item->scene()->sendEvent(item, &event);
    return event.isAccepted();
}

}
