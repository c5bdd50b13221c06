#pragma once

#include "GuiAdventureStack.hpp"
#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QObject>

#include <cstddef>
#include <deque>

namespace Zarovia::Core {
struct AdventureSquad;
}

namespace Zarovia::Gui {

// The stacks of an adventure army, one wrapper per stack of the squad, made once. Every stack's
// dataChanged is the squad's too; the squad's own edits emit once however many stacks change.
// The squad's stack list must be neither resized nor reallocated while the wrapper lives.
class ZRGUIGAMEWRAPPERS_EXPORT GuiAdventureSquad : public QObject {
    Q_OBJECT
public:
    GuiAdventureSquad(const GuiUnitProvider& unitProvider, Core::AdventureSquad* source);
    ~GuiAdventureSquad() override;

    const Core::AdventureSquad* getSource() const { return m_source; }

    // The index operations take an index below getCount and do not check it.
    size_t                    getCount() const { return m_stacks.size(); }
    GuiAdventureStack*        getStack(size_t index) { return &m_stacks[index]; }
    const GuiAdventureStack*  getStack(size_t index) const { return &m_stacks[index]; }
    int                       getStackCount(size_t index) const;
    Core::LibraryUnitConstPtr getStackUnitLibrary(size_t index) const;

    // Emits only when the formation changes.
    void setFormation(bool compact);
    // Empties every stack; the squad emits once.
    void clearAll();

    void updateGuiState();
    // Every stack emits, then the squad once.
    void emitChanges();
    // updateGuiState, then emitChanges.
    void externalChange();

signals:
    void dataChanged();

private:
    // Emits every stack's signal with the squad's blocked, then the squad's once.
    template<class Edit>
    void editStacks(Edit edit);

    Core::AdventureSquad*         m_source;
    std::deque<GuiAdventureStack> m_stacks; // never moves its elements
};

}
