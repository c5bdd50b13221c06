#pragma once

#include "ZRMapUtilGuiExport.hpp"

#include <QtCore/QList>
#include <QtWidgets/QWidget>

namespace Zarovia {

struct ViewSettings;

// An editor of one value in place.
class ZRMAPUTILGUI_EXPORT IEditor : public QWidget {
    Q_OBJECT
public:
    explicit IEditor(QWidget* parent);

signals:
    // The edited value changed.
    void dataChanged();
    // Show the current value again.
    void needUpdateUI();
};

// A check box over a bool: a click writes it, needUpdateUI shows it again.
class ZRMAPUTILGUI_EXPORT CheckBoxEditor : public IEditor {
public:
    CheckBoxEditor(bool* value, const QString& text, QWidget* parent);
};

// The "Display settings" panel: one check box per paint switch and inspect-by-hover.
class ZRMAPUTILGUI_EXPORT ViewSettingsWidget : public IEditor {
    Q_OBJECT
public:
    ViewSettingsWidget(ViewSettings* settings, QWidget* parent);
    ~ViewSettingsWidget() override;

private:
    ViewSettings*   m_settings;
    QList<IEditor*> m_editors; // children, in creation order
};

}
