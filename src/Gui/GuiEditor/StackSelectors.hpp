#pragma once

// Editors of an army's stacks: one stack (unit and count), the seven slots of a squad, and the
// one-page editor of an army without a hero.

#include "ZRGuiEditorExport.hpp"

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QSpinBox;

namespace Zarovia::Gui {

class GuiAdventureArmy;
class GuiAdventureSquad;
class GuiAdventureStack;
class LibraryModelsProvider;
class ResizeableComboBox;
class UnitsComboModel;
class UnitsFilterModel;
class UnitsModel;

// The unit of a stack in a combo box ("-- Empty -- ", then the units without war machines) and its
// count in a spin box. A unit chosen for an empty stack gives it count 1; count 0 empties it. The
// editor follows the stack's dataChanged, with its own controls' signals blocked while it redraws.
class ZRGUIEDITOR_EXPORT StackSelectorWidget : public QWidget {
    Q_OBJECT
public:
    explicit StackSelectorWidget(QWidget* parent);
    ~StackSelectorWidget() override;

    void setModels(UnitsModel* units);
    // Null unbinds and shows an empty stack.
    void setSource(GuiAdventureStack* stack);

    ResizeableComboBox* unitCombo() const { return m_unitCombo; }
    QSpinBox*           countSpin() const { return m_countSpin; }

private:
    void unitChanged(int row);
    void countChanged(int count);
    void refresh();

    GuiAdventureStack*      m_source = nullptr;
    QMetaObject::Connection m_sourceConnection;
    ResizeableComboBox*     m_unitCombo;
    UnitsFilterModel*       m_filterModel;
    UnitsComboModel*        m_comboModel;
    QSpinBox*               m_countSpin;
};

// Seven stack editors labelled "Slot 1:" to "Slot 7:". A squad shows its first seven stacks; the
// slots it does not have are hidden, and stacks past the seventh are logged and not shown.
class ZRGUIEDITOR_EXPORT StackSelectorPackWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int s_slots = 7;

    explicit StackSelectorPackWidget(QWidget* parent);
    ~StackSelectorPackWidget() override;

    void setModels(UnitsModel* units);
    void setSource(GuiAdventureSquad* squad);

    const QList<StackSelectorWidget*>& editors() const { return m_editors; }
    const QList<QLabel*>&              labels() const { return m_labels; }

private:
    QList<StackSelectorWidget*> m_editors;
    QList<QLabel*>              m_labels;
    GuiAdventureSquad*          m_squad = nullptr;
};

// The editor of an army without a hero: one "Army" page holding the seven slots.
class ZRGUIEDITOR_EXPORT MonsterSquadConfigWidget : public QWidget {
    Q_OBJECT
public:
    MonsterSquadConfigWidget(const LibraryModelsProvider* modelsProvider, QWidget* parent);
    ~MonsterSquadConfigWidget() override;

    void setModels();
    void setSource(GuiAdventureArmy* army);

private:
    struct Ui;
    std::unique_ptr<Ui>          m_ui;
    const LibraryModelsProvider* m_modelsProvider;
};

}
