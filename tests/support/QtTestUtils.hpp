#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QObject>
#include <QtCore/QPointer>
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
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <cstdlib>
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
// close. With Take::Every it gets every modal dialog, and one that stays open again every few
// milliseconds (as a dialog that serves several questions in turn). A modal widget that stays the
// active one for the timeout (the handler's dialog left open, or one that opened inside the
// handler, such as a message box of a dialog's accept, which no timer's slot sees while it runs) is
// a failure that names it; it is closed, and so is every modal widget after it at once, so that the
// test ends in about that time rather than at CTest's.
class ModalDialogHandler {
public:
    enum class Take
    {
        Next,
        Every,
    };
    static constexpr int s_timeoutMs = 30000;

    explicit ModalDialogHandler(std::function<void(QDialog*)> handler, Take take = Take::Next, int timeoutMs = s_timeoutMs)
        : m_handler(std::move(handler))
        , m_take(take)
        , m_timeoutMs(timeoutMs)
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { hand(); });
        m_poll.start(5);
        // A timer of its own: Qt runs no timer's slot inside itself, and the handler's slot may be
        // where a dialog is left open.
        QObject::connect(&m_watch, &QTimer::timeout, [this] { watch(); });
        m_watch.start(50);
    }
    ModalDialogHandler(const ModalDialogHandler&)            = delete;
    ModalDialogHandler& operator=(const ModalDialogHandler&) = delete;

    // How often the handler got a dialog (0 or 1 for Take::Next).
    int runs() const { return m_runs; }
    // The modal widgets closed for being left open, as the failures name them.
    const QStringList& leftOpen() const { return m_leftOpen; }

    // A widget as a failure names it: its class, object name, title and a message box's text.
    static QString describe(const QWidget* widget)
    {
        QString text = QString::fromLatin1(widget->metaObject()->className());
        if (!widget->objectName().isEmpty())
            text += " " + widget->objectName();
        text += " \"" + widget->windowTitle() + "\"";
        if (const auto* box = qobject_cast<const QMessageBox*>(widget))
            text += ": " + box->text();
        return text;
    }

    // Reports a failure; the GUI tests' main makes it a test failure, without it the program ends.
    static std::function<void(const QString&)>& failureReporter()
    {
        static std::function<void(const QString&)> reporter = [](const QString& message) {
            qCritical("%s", qPrintable(message));
            std::abort();
        };
        return reporter;
    }

private:
    void hand()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (m_expired || !dialog || !dialog->isVisible() || (m_take == Take::Next && m_runs > 0))
            return;
        ++m_runs;
        ++m_depth;
        m_handler(dialog);
        --m_depth;
    }

    void watch()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != m_watched) {
            m_watched = modal;
            m_since.start();
        }
        if (!modal || (!m_expired && m_since.elapsed() < m_timeoutMs))
            return;
        const QString name = describe(modal);
        m_leftOpen.append(name);
        const QString where = m_depth > 0 ? "opened inside the dialog handler"
            : m_runs > 0                  ? "after the dialog handler"
                                          : "with no handler";
        failureReporter()(m_expired ? QStringLiteral("A modal dialog opened after one left open: %1. It is closed.").arg(name)
                                    : QStringLiteral("A modal dialog stayed open for %1 s, %2: %3. It is closed.")
                                          .arg(m_timeoutMs / 1000.0)
                                          .arg(where, name));
        m_expired = true;
        m_watched = nullptr;
        // Done rather than rejected: a dialog may take a rejection as an answer and stay open.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
        if (modal->isVisible())
            modal->hide();
    }

    std::function<void(QDialog*)> m_handler;
    Take                          m_take;
    int                           m_timeoutMs;
    QTimer                        m_poll;
    QTimer                        m_watch;
    QPointer<QWidget>             m_watched;
    QElapsedTimer                 m_since;
    QStringList                   m_leftOpen;
    int                           m_runs    = 0;
    int                           m_depth   = 0;
    bool                          m_expired = false;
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
