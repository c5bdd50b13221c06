/*
 * Builds the shared look and behaviour of frameless dialogs: two nested frames, accept and reject
 * buttons, the click sound and a position on the screen. A dialog sets its window flags first,
 * then takes the content layout from makeMainDialogFrame and puts its rows and buttons there. Both
 * button makers go through makeDialogButton, which ties a click to the dialog's result. Nothing is
 * stored here; the widgets carry it all as properties, layouts and connections.
 */
#include "DialogUtils.hpp"

#include "FlatButton.hpp"
#include "IMusicBox.hpp"
#include "LibraryModelsProvider.hpp"
#include "UiCommonModel.hpp"

#include <QtCore/QVariant>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace Zarovia::Gui {

namespace {

FlatButton* makeDialogButton(const LibraryModelsProvider* provider, QDialog* dialog, FlatButton* button, bool accept,
    const IAsyncIconPtr& icon, QSize size, UiCommonModel::UIString hoverName, const QString& text)
{
    if (!button)
        button = new FlatButton(dialog);
    // Connected before accept or reject, so the sound is started before the dialog begins to
    // close.
    DialogUtils::setupClickSound(provider, button);
    // Return and Enter press the accept button, whichever button has the focus.
    if (accept) {
        QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::accept);
        button->setDefault(true);
    } else {
        QObject::connect(button, &QPushButton::clicked, dialog, &QDialog::reject);
        // Buttons in a QDialog are auto-default, so this one would take Return and Enter over from
        // the accept button once it had the focus.
        button->setAutoDefault(false);
    }
    // The text is set beside the icon because FlatButton paints it when the icon gives no pixmap.
    button->setText(text);
    button->setIcon(icon->get());
    button->setFixedSize(size);
    button->enableHoverTracking(true);
    button->setProperty("hoverName", provider->ui()->getCommonString(hoverName));
    return button;
}

}

void DialogUtils::commonDialogSetup(QDialog* dialog)
{
    // Adds one flag and keeps the others, so it must follow a setWindowFlags call, which replaces
    // them all. Changing flags hides a visible widget; call this before showing the dialog.
    dialog->setWindowFlag(Qt::FramelessWindowHint);
}

QVBoxLayout* DialogUtils::makeMainDialogFrame(QWidget* widget, bool commonFrame)
{
    // The widget must not have a layout yet, since Qt installs only one per widget.
    auto* outer       = new QFrame(widget);
    auto* outerLayout = new QVBoxLayout(widget);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    outerLayout->setSpacing(0);
    outerLayout->addWidget(outer);
    outer->setFrameStyle(QFrame::Box);
    outer->setLineWidth(5);
    outer->setProperty("borderStyle", "main");

    auto* frameLayout = new QVBoxLayout(outer);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);

    auto* inner = new QFrame(widget);
    inner->setFrameStyle(QFrame::Box);
    if (commonFrame) {
        inner->setProperty("borderStyle", "common");
        inner->setLineWidth(3);
    } else {
        inner->setProperty("borderStyle", "wide");
        inner->setLineWidth(6);
        inner->setProperty("leftBottomFix", 3);
        inner->setProperty("leftTopFix", 3);
        inner->setProperty("specialColor", QColor(230, 0, 0, 128));
    }
    // Reparents the inner frame from the widget to the outer frame, which owns it from then on.
    frameLayout->addWidget(inner);

    auto* content = new QVBoxLayout(inner);
    if (commonFrame)
        content->setContentsMargins(0, 0, 0, 0);
    else
        content->setContentsMargins(20, 20, 20, 10);
    return content;
}

FlatButton* DialogUtils::makeAcceptButton(const LibraryModelsProvider* provider, QDialog* dialog, FlatButton* button, bool okIcon)
{
    const UiCommonModel* ui = provider->ui();
    return makeDialogButton(provider, dialog, button, true, okIcon ? ui->buttons.ok : ui->buttons.close,
        okIcon ? QSize(64, 30) : QSize(52, 36), UiCommonModel::UIString::Close,
        okIcon ? QObject::tr("OK") : ui->getCommonString(UiCommonModel::UIString::Close));
}

FlatButton* DialogUtils::makeRejectButton(const LibraryModelsProvider* provider, QDialog* dialog, FlatButton* button)
{
    return makeDialogButton(provider, dialog, button, false, provider->ui()->buttons.cancel, QSize(64, 30),
        UiCommonModel::UIString::Cancel, provider->ui()->getCommonString(UiCommonModel::UIString::Cancel));
}

void DialogUtils::moveWidgetWithinVisible(QWidget* widget, QPoint globalPos)
{
    // On a 1920 x 1080 area at the origin, a 300 x 200 widget asked for at (1800, 1000) would end
    // at (2099, 1199); it moves left by 180 and up by 120 to (1620, 880). Without a screen the
    // point is used unchanged.
    const QScreen* screen    = widget->window()->screen();
    const QRect    available = screen ? screen->availableGeometry() : QRect();
    QRect          target(globalPos, widget->sizeHint());
    if (available.isValid()) {
        if (target.bottom() > available.bottom())
            target.moveTop(target.top() - (target.bottom() - available.bottom()));
        if (target.right() > available.right())
            target.moveLeft(target.left() - (target.right() - available.right()));
    }
    widget->move(target.topLeft());
}

void DialogUtils::setupClickSound(const LibraryModelsProvider* provider, QPushButton* button)
{
    // The button as context ends the connection with it. The provider is captured as a bare
    // pointer and must outlive the button; its sound is looked up at each click and may be null.
    QObject::connect(button, &QPushButton::clicked, button, [provider] {
        if (const auto& sound = provider->ui()->clickSound)
            sound->play();
    });
}

void setLabelPixmap(QLabel* label, const QPixmap& pixmap)
{
    label->setPixmap(pixmap);
    if (!pixmap.size().isNull()) {
        // The line width counts on both sides: with a width of 2, a 48 x 36 pixmap gives a 52 x 40
        // label. A null pixmap leaves the label's size as it was.
        const int frame = 2 * label->lineWidth();
        label->setFixedSize(pixmap.size() + QSize(frame, frame));
    }
}

}
