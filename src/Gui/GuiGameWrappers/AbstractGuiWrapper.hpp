#pragma once

#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QString>

namespace Zarovia::Gui {

// The record behind a GUI wrapper: W is the wrapper class, R its record type. The record is set
// once and outlives the wrapper.
template<class W, class R>
class ZRGUIGAMEWRAPPERS_EXPORT AbstractGuiWrapper {
public:
    using Record = R;

    explicit AbstractGuiWrapper(const R* source)
        : m_source(source)
    { }

    const R* getSource() const { return m_source; }

    // The record's name in the current locale; the argument is not used.
    QString getName(int count = -1) const;

protected:
    const R* m_source;
};

}
