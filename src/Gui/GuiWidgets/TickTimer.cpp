/*
 * Turns a 15 ms QTimer's timeouts into tick signals carrying the next elapsed step.
 */
#include "TickTimer.hpp"

#include "ElapsedStep.hpp"

#include <QtCore/QMetaType>
#include <QtCore/QTimer>

namespace Zarovia::Gui {

struct TickTimer::Impl {
    QTimer*     timer = nullptr;
    ElapsedStep step;
};

TickTimer::TickTimer(QObject* parent)
    : QObject(parent)
    , m_impl(std::make_unique<Impl>())
{
    // Queued connections look argument types up by name, here the signal's uint32_t.
    qRegisterMetaType<uint32_t>("uint32_t");
    m_impl->timer = new QTimer(this);
    connect(m_impl->timer, &QTimer::timeout, this, [this] { emit tick(uint32_t(m_impl->step.next())); });
    m_impl->timer->start(15);
}

TickTimer::~TickTimer() = default;

}
