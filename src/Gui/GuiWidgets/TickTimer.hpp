#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QObject>

#include <cstdint>
#include <memory>

namespace Zarovia::Gui {

// The animation tick: every 15 ms, the real milliseconds since the previous tick (about 0 at the
// first). Runs from construction to destruction; many animated items share one.
class ZRGUIWIDGETS_EXPORT TickTimer : public QObject {
    Q_OBJECT
public:
    explicit TickTimer(QObject* parent = nullptr);
    ~TickTimer() override;

signals:
    void tick(uint32_t msElapsed);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
