#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include "Battle/BattleStack.hpp"

#include <QtCore/QSize>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <vector>

namespace Zarovia::Gui {

class GuiSpellProvider;

// One spell effect on a battle stack: the spell's picture with the rounds left in its corner.
class ZRGUIWIDGETS_EXPORT EffectsButton : public QLabel {
public:
    explicit EffectsButton(QWidget* parent);
    ~EffectsButton() override;

    void setEffect(const QPixmap& icon, int rounds);

private:
    QSize m_size{48, 36};
};

// The effects on a battle stack, three to a row.
class ZRGUIWIDGETS_EXPORT EffectsListWidget : public QWidget {
public:
    EffectsListWidget(
        const GuiSpellProvider* spells, const std::vector<Core::BattleStack::AppliedEffect>& effects, QWidget* parent);
    ~EffectsListWidget() override;
};

}
