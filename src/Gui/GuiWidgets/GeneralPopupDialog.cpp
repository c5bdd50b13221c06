/*
 * Shows a framed popup with a centred text, an optional row of captioned pictures and, when modal,
 * buttons. A modal popup runs through exec and ends with a button's result; a non-modal one has no
 * buttons and closes and deletes itself when a mouse button is released over it. confirmRequest
 * builds a plain QDialog from the same text row and buttons and turns its result into a yes or no.
 */
#include "GeneralPopupDialog.hpp"

#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "FlatButton.hpp"
#include "FormatUtils.hpp"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace Zarovia::Gui {

namespace {

// The centred text row of the popups and questions.
void addTextRow(QVBoxLayout* layout, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(FormatUtils::prepareDescription(text), parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setMaximumWidth(300);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 2);
    label->setFont(font);

    auto* row = new QHBoxLayout;
    row->addStretch();
    // The label takes the free width up to its maximum of 300; the stretches share the rest and
    // keep it centred.
    row->addWidget(label, 1);
    row->addStretch();
    layout->addLayout(row);
}

void addItem(QHBoxLayout* row, const GeneralPopupDialog::Item& item, QWidget* parent)
{
    auto*   cell    = new QVBoxLayout;
    auto*   picture = new QHBoxLayout;
    QLabel* label   = item.framed ? new DarkFrameLabelIcon(parent) : new FlatLabelIcon(parent);
    // Both label types show the pixmap on the dialog's own background; the framed one would
    // otherwise fill its panel.
    label->setProperty("fill", false);
    // Matters for a null pixmap: the label becomes 0 x 0, as setLabelPixmap then leaves the size
    // alone. Otherwise that call adds the frame, so a framed 44 x 44 picture gets a 48 x 48 label.
    label->setFixedSize(item.pixmap.size());
    setLabelPixmap(label, item.pixmap);
    picture->addStretch();
    picture->addWidget(label);
    picture->addStretch();
    cell->addLayout(picture);
    if (!item.caption.isEmpty()) {
        auto* caption = new QLabel(item.caption, parent);
        caption->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        caption->setWordWrap(true);
        // Twice the picture's width; without a picture the caption keeps its own width.
        if (!item.pixmap.isNull())
            caption->setMaximumWidth(2 * item.pixmap.width());
        cell->addWidget(caption);
    }
    row->addLayout(cell);
}

}

GeneralPopupDialog::GeneralPopupDialog(
    const LibraryModelsProvider* provider, QString text, const QList<Item>& items, bool modal, bool withReject, QWidget* parent)
    : QDialog(parent)
    , m_modelsProvider(provider)
    , m_modal(modal)
{
    // Replaces all window flags, so it has to come before commonDialogSetup adds the frameless
    // one.
    setWindowFlags(Qt::Popup | Qt::WindowStaysOnTopHint);
    DialogUtils::commonDialogSetup(this);
    QVBoxLayout* content = DialogUtils::makeMainDialogFrame(this, false);
    addTextRow(content, text, this);

    if (!items.isEmpty()) {
        content->addSpacing(20);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        row->addStretch();
        // The fixed spaces keep at least 100 pixels free on each side of the pictures, even when
        // the stretches shrink to nothing.
        row->addSpacing(100);
        for (const Item& item : items)
            addItem(row, item, this);
        row->addSpacing(100);
        row->addStretch();
        content->addLayout(row);
    }

    if (m_modal) {
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        if (withReject) {
            buttons->addWidget(DialogUtils::makeRejectButton(m_modelsProvider, this, nullptr));
            buttons->addSpacing(10);
        }
        buttons->addWidget(DialogUtils::makeAcceptButton(m_modelsProvider, this, nullptr, true));
        buttons->addStretch();
        content->addLayout(buttons);
    }
}

GeneralPopupDialog::~GeneralPopupDialog() = default;

void GeneralPopupDialog::closeNonModal()
{
    // Modal popups end through their buttons. This return also protects the one messageBox keeps
    // on the stack, which deleteLater must not reach.
    if (m_modal)
        return;
    close();
    // A non-modal popup must be created with new. Deletion is deferred because this runs inside
    // the popup's own mouse handler.
    deleteLater();
}

void GeneralPopupDialog::mouseReleaseEvent(QMouseEvent* event)
{
    QDialog::mouseReleaseEvent(event);
    closeNonModal();
}

void GeneralPopupDialog::messageBox(const LibraryModelsProvider* provider, const QString& text, QWidget* parent)
{
    // Must be modal: that gives it the accept button and keeps a mouse release from closing it.
    GeneralPopupDialog dialog(provider, text, {}, true, false, parent);
    dialog.exec();
}

bool GeneralPopupDialog::confirmRequest(const LibraryModelsProvider* provider, const QString& text, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowFlags(Qt::Popup);
    DialogUtils::commonDialogSetup(&dialog);
    QVBoxLayout* content = DialogUtils::makeMainDialogFrame(&dialog, false);
    // Replaces the wider margins that makeMainDialogFrame set for this frame.
    content->setContentsMargins(5, 10, 5, 5);
    addTextRow(content, text, &dialog);
    content->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addSpacing(50);
    buttons->addWidget(DialogUtils::makeRejectButton(provider, &dialog, nullptr));
    buttons->addSpacing(10);
    buttons->addWidget(DialogUtils::makeAcceptButton(provider, &dialog, nullptr, true));
    buttons->addSpacing(50);
    buttons->addStretch();
    content->addLayout(buttons);

    dialog.resize(dialog.sizeHint());
    // Blocks until the dialog closes. Only the accept button gives true; Escape or a click outside
    // the popup counts as a refusal.
    return dialog.exec() == QDialog::Accepted;
}

}
