#pragma once

#include "Records/LibraryFwd.hpp"
#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

#include <memory>

namespace Zarovia::Core {
class BonusRatio;
struct AdventureStack;
struct BattleStack;
struct MagicReduce;
struct SpellFilter;
using AdventureStackConstPtr = const AdventureStack*;
}

namespace Zarovia::Gui {

class LibraryModelsProvider;

// The unit card: a frameless snapshot of one stack with its title, animated portrait, stat rows,
// luck and morale, the effects on a battle stack and the sentences about its abilities. Made with
// an adventure stack alone (the hero dialog) or with a battle stack and the adventure stack it
// came from (the battle view). A modal card animates its portrait and offers the disband and
// accept buttons. The card neither places nor shows itself.
class ZRGUIWIDGETS_EXPORT UnitInfoWidget : public QDialog {
    Q_OBJECT
public:
    // The battle stack may be null; the stack and the provider may not.
    UnitInfoWidget(const Core::BattleStack* battleStack, const Core::AdventureStack* stack, const LibraryModelsProvider* provider,
        bool showModal, QWidget* parent);
    ~UnitInfoWidget() override;

    bool isShowModal() const;

signals:
    // The user confirmed disbanding the stack; the card closes right after.
    void deleteStack(Zarovia::Core::AdventureStackConstPtr stack);

protected:
    // The sentences of the description, each list in a fixed order; empty when nothing applies.
    QStringList abilitiesText(const Core::LibraryUnit* unit) const;
    QStringList abilitiesTextExtra(const Core::AdventureStack* stack) const;
    QStringList retaliationsDescription(int count) const;
    QStringList resistInfo(const Core::MagicReduce& reduce, const Core::BonusRatio& chance) const;
    QStringList immuneInfo(const Core::SpellFilter& filter) const;
    QStringList vulnerabilityInfo(const Core::LibraryUnit* unit) const;
    QStringList castsInfo(const Core::BattleStack* battleStack, const Core::AdventureStack* stack) const;

private:
    QString spellName(Core::LibrarySpellConstPtr spell) const;
    QString unitName(Core::LibraryUnitConstPtr unit) const;

    struct Impl;
    std::unique_ptr<Impl>        m_impl;
    const LibraryModelsProvider* m_modelsProvider;
};

}
