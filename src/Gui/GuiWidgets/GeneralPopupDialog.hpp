#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QPixmap>
#include <QtWidgets/QDialog>

namespace Zarovia::Gui {

class LibraryModelsProvider;

// The small frameless window for short information: a centred text (with description markup), an
// optional row of pictures with captions and, when modal, the accept (and optionally the reject)
// button. A non-modal one ends itself at its first mouse release.
class ZRGUIWIDGETS_EXPORT GeneralPopupDialog : public QDialog {
    Q_OBJECT
public:
    struct Item {
        QPixmap pixmap;
        QString caption; // empty for none
        bool    framed = false;
    };

    GeneralPopupDialog(const LibraryModelsProvider* provider, QString text, const QList<Item>& items, bool modal, bool withReject,
        QWidget* parent);
    ~GeneralPopupDialog() override;

    // A non-modal dialog closes and deletes itself later; a modal one is left alone.
    void closeNonModal();

    // Runs a modal dialog with the text and the accept button.
    static void messageBox(const LibraryModelsProvider* provider, const QString& text, QWidget* parent);
    // Asks with the reject and accept buttons; true when accepted.
    static bool confirmRequest(const LibraryModelsProvider* provider, const QString& text, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const LibraryModelsProvider* m_modelsProvider;
    bool                         m_modal;
};

}
