#pragma once

#include "IAppSettings.hpp"

#include <QtWidgets/QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

namespace Zarovia::Gui {

// The modal editor of the application settings: four tabs, each value bound to one widget. The
// values go into the data only on accept; the dialog itself keeps only its last tab in the store
// ("SettingsWidget/tabIndex"). The store and the data must outlive it.
class SettingsWidget : public QDialog {
public:
    SettingsWidget(QSettings& store, IAppSettings::AllSettings& data, QWidget* parent);
    ~SettingsWidget() override;

    void accept() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Ui;
    struct Binding {
        enum Kind
        {
            CheckBox,
            SpinBox,
            ComboBox,
            LineEdit,
        };
        Kind        kind        = CheckBox;
        bool*       boolValue   = nullptr;
        int*        intValue    = nullptr;
        QString*    stringValue = nullptr;
        QCheckBox*  checkBox    = nullptr;
        QSpinBox*   spinBox     = nullptr;
        QComboBox*  comboBox    = nullptr;
        QLineEdit*  lineEdit    = nullptr;
        QStringList items; // offered by a combo box
    };

    std::unique_ptr<Ui>  m_ui;
    std::vector<Binding> m_bindings;
};

}
