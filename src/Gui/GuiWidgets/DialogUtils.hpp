#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QPoint>

class QDialog;
class QLabel;
class QPixmap;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace Zarovia::Gui {

class FlatButton;
class LibraryModelsProvider;

// The standard frameless look of the game dialogs. Everything made here is owned by its Qt parent.
struct ZRGUIWIDGETS_EXPORT DialogUtils {
    static void commonDialogSetup(QDialog* dialog);
    // The golden double frame on the widget: "main" outside, "common" (commonFrame) or "wide"
    // inside. Returns the layout for the dialog's content (margins 20, 20, 20, 10 for "wide").
    static QVBoxLayout* makeMainDialogFrame(QWidget* widget, bool commonFrame);
    // The button (a new one owned by the dialog when null) accepts the dialog, plays the click sound
    // and gets its icon, size and hover name: "ok" 64 x 30 with okIcon, else "close" 52 x 36.
    static FlatButton* makeAcceptButton(const LibraryModelsProvider* provider, QDialog* dialog, FlatButton* button, bool okIcon);
    // The same for rejecting, with the "cancel" icon, 64 x 30.
    static FlatButton* makeRejectButton(const LibraryModelsProvider* provider, QDialog* dialog, FlatButton* button);
    // Moves the widget to the point, shifted up and left as far as its size hint needs to stay on
    // the screen; the top and left edges are not corrected.
    static void moveWidgetWithinVisible(QWidget* widget, QPoint globalPos);
    // Each click plays the common click sound; every call adds one more connection.
    static void setupClickSound(const LibraryModelsProvider* provider, QPushButton* button);
};

// The label shows the pixmap; a pixmap of non-null size makes the label that size plus its frame.
ZRGUIWIDGETS_EXPORT void setLabelPixmap(QLabel* label, const QPixmap& pixmap);

}
