/*
 * Turns hover and mouse events of watched widgets into hover-line texts and popups, through an
 * event filter. Events on an alias are first redirected to the widget it stands for, and the help
 * is then read from that widget's properties at event time, so they may change after registration.
 * All widgets share one popup pointer, so opening a popup discards the one before.
 */
#include "HoverHelper.hpp"

#include "DialogUtils.hpp"
#include "GeneralPopupDialog.hpp"

#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

namespace Zarovia::Gui {

HoverHelper::HoverHelper(const LibraryModelsProvider* provider, QWidget* parent)
    : QObject(parent)
    , m_modelsProvider(provider)
    , m_parentWidget(parent)
{ }

HoverHelper::~HoverHelper() = default;

void HoverHelper::setHoverLabel(QLabel* label)
{
    m_hoverLabel = label;
}

void HoverHelper::addWidgets(const QList<QWidget*>& widgets)
{
    for (QWidget* widget : widgets)
        widget->installEventFilter(this);
}

// Both widgets get the filter. Qt does not install the same filter twice on an object, so a widget
// may also be passed to addWidgets.
void HoverHelper::addAlias(QWidget* widget, QWidget* alias)
{
    m_aliases[alias] = widget;
    widget->installEventFilter(this);
    alias->installEventFilter(this);
}

// Follows a single step: an alias of an alias yields the middle widget. A widget without an entry
// resolves to itself, a non-widget object to null.
QWidget* HoverHelper::resolve(QObject* object) const
{
    QWidget* widget = object && object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
    return m_aliases.value(widget, widget);
}

// Other anchor names leave the coordinate alone, meaning left or top. Anchor (100, 80) with size
// 60 x 40, "center" and "bottom" gives (70, 40).
QPoint HoverHelper::anchoredPosition(QPoint anchor, QSize size, const QString& anchorHor, const QString& anchorVert)
{
    if (anchorHor == QLatin1String("center"))
        anchor.rx() -= size.width() / 2;
    else if (anchorHor == QLatin1String("right"))
        anchor.rx() -= size.width();
    if (anchorVert == QLatin1String("center"))
        anchor.ry() -= size.height() / 2;
    else if (anchorVert == QLatin1String("bottom"))
        anchor.ry() -= size.height();
    return anchor;
}

bool HoverHelper::showPopup(QWidget* widget, bool modal)
{
    if (!widget)
        return false;
    const QString descr = widget->property("popupDescr").toString();
    if (descr.isEmpty())
        return false;
    // Refusing here lets an ordinary left click through to the widget, as eventFilter returns this
    // result.
    if (modal && !widget->property("popupAllowModal").toBool())
        return false;

    const QVariant pixmapValue = widget->property("popupPixmap");
    const QPixmap  pixmap      = pixmapValue.canConvert<QPixmap>() ? pixmapValue.value<QPixmap>() : QPixmap();
    const QString  bottom      = widget->property("popupBottom").toString();
    const QPoint   offset      = widget->property("popupOffset").toPoint();
    const QString  anchorHor   = widget->property("popupOffsetAnchorHor").toString();
    const QString  anchorVert  = widget->property("popupOffsetAnchorVert").toString();

    // The pointer is a QPointer, so it is null if the earlier popup is already gone.
    if (m_popup)
        m_popup->deleteLater();
    auto* popup = new GeneralPopupDialog(m_modelsProvider, descr, {{pixmap, bottom, false}}, modal, false, m_parentWidget);
    m_popup     = popup;

    // The offset is relative to the parent widget, while popups are placed in screen coordinates.
    const QPoint anchor = m_parentWidget ? m_parentWidget->mapToGlobal(offset) : offset;
    // Placed before it is shown, hence the size hint; exec below would block until the popup
    // closes.
    DialogUtils::moveWidgetWithinVisible(popup, anchoredPosition(anchor, popup->sizeHint(), anchorHor, anchorVert));
    if (modal)
        popup->exec();
    else
        popup->show();
    return true;
}

// Returns true even when no popup is open, so the release is consumed just like the press that
// belongs to it.
bool HoverHelper::hidePopup(QWidget* widget)
{
    if (!widget || widget->property("popupDescr").toString().isEmpty())
        return false;
    if (m_popup)
        m_popup->closeNonModal();
    return true;
}

// Returning true keeps the event from the watched widget; this happens only for presses that
// opened a popup and for their right-button releases.
bool HoverHelper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        // Qt sends these events only to widgets with the WA_Hover attribute.
        case QEvent::HoverEnter:
        case QEvent::HoverLeave: {
            QWidget* widget = resolve(watched);
            if (!m_hoverLabel || !widget)
                break;
            const QString name = widget->property("hoverName").toString();
            if (name.isEmpty())
                break;
            const bool enter = event->type() == QEvent::HoverEnter;
            m_hoverLabel->setText(enter ? name : QString());
            widget->setProperty("isHovered", enter);
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Clicks with a modifier key held pass through untouched.
            if (mouse->modifiers() != Qt::NoModifier)
                break;
            if (mouse->button() == Qt::RightButton)
                return showPopup(resolve(watched), false);
            if (mouse->button() == Qt::LeftButton)
                return showPopup(resolve(watched), true);
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->modifiers() == Qt::NoModifier && mouse->button() == Qt::RightButton)
                return hidePopup(resolve(watched));
            break;
        }
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}
