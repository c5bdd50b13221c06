#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtCore/QString>

class QLabel;
class QWidget;

namespace Zarovia::Gui {

class GeneralPopupDialog;
class LibraryModelsProvider;

// The hover line and the popups of a dialog, driven by the dynamic properties of the watched
// widgets: "hoverName" (the hover line; "isHovered" is kept on the widget), "popupDescr" (a right
// press shows the popup until the release, a left press opens it modally when "popupAllowModal"),
// "popupPixmap", "popupBottom", and the placement "popupOffset" (in the parent widget) with
// "popupOffsetAnchorHor" ("center", "right") and "popupOffsetAnchorVert" ("center", "bottom").
// Popups are children of the parent widget.
class ZRGUIWIDGETS_EXPORT HoverHelper : public QObject {
public:
    HoverHelper(const LibraryModelsProvider* provider, QWidget* parent);
    ~HoverHelper() override;

    void setHoverLabel(QLabel* label);
    void addWidgets(const QList<QWidget*>& widgets);
    // The alias shows the help of the widget; an earlier entry for the alias is replaced.
    void addAlias(QWidget* widget, QWidget* alias);

    // True when a popup was opened; a modal one runs before this returns.
    bool showPopup(QWidget* widget, bool modal);
    // Closes a non-modal popup; true when the widget has a popup description.
    bool hidePopup(QWidget* widget);

    // The top-left corner of a popup of the size whose anchor point lies at the position.
    static QPoint anchoredPosition(QPoint anchor, QSize size, const QString& anchorHor, const QString& anchorVert);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* resolve(QObject* object) const;

    const LibraryModelsProvider* m_modelsProvider;
    QLabel*                      m_hoverLabel = nullptr;
    QWidget*                     m_parentWidget;
    QPointer<GeneralPopupDialog> m_popup;
    QMap<QWidget*, QWidget*>     m_aliases;
};

}
