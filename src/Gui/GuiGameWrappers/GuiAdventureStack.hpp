#pragma once

#include "Records/LibraryFwd.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QObject>

namespace Zarovia::Core {
struct AdventureStack;
}

namespace Zarovia::Gui {

class GuiUnit;
class GuiUnitProvider;

// A stack of an adventure army as the GUI edits it. The setters change the stack and emit
// dataChanged at most once, and only when something changed. The stack and the provider must
// outlive the wrapper.
class ZRGUIGAMEWRAPPERS_EXPORT GuiAdventureStack : public QObject {
    Q_OBJECT
public:
    GuiAdventureStack(const GuiUnitProvider& unitProvider, Core::AdventureStack* source);
    ~GuiAdventureStack() override;

    const Core::AdventureStack* getSource() const { return m_source; }

    // A unit and a count above 0.
    bool isValid() const;
    // The unit's wrapper of a valid stack, else null.
    const GuiUnit* getGuiUnit() const;

    // A unit on an empty stack makes its count 1.
    void setUnit(Core::LibraryUnitConstPtr unit);
    // A count of 0 empties the stack.
    void setCount(int count);
    // Both, or an empty stack when the unit is null or the count 0.
    void setParams(Core::LibraryUnitConstPtr unit, int count);

    // Looks the unit's wrapper up again after the stack was changed elsewhere; no signal.
    void updateGuiState();
    void emitChanges();

signals:
    void dataChanged();

private:
    void lookUp();

    const GuiUnitProvider* m_unitProvider;
    Core::AdventureStack*  m_source;
    const GuiUnit*         m_guiUnit = nullptr;
};

}
