#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtWidgets/QWidget>

namespace Zarovia::Gui {

// The place of a hero selector in the hero dialog; empty for now.
class ZRGUIWIDGETS_EXPORT HeroSelectorDialogWidget : public QWidget {
    Q_OBJECT
public:
    explicit HeroSelectorDialogWidget(QWidget* parent = nullptr);
    ~HeroSelectorDialogWidget() override;
};

}
