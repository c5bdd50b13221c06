/*
 * A plain widget that only hands its parent to QWidget.
 */
#include "HeroSelectorDialogWidget.hpp"

namespace Zarovia::Gui {

HeroSelectorDialogWidget::HeroSelectorDialogWidget(QWidget* parent)
    : QWidget(parent)
{ }

HeroSelectorDialogWidget::~HeroSelectorDialogWidget() = default;

}
