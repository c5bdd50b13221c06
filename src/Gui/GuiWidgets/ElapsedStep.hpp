#pragma once

#include <QtCore/QElapsedTimer>

#include <cstdint>

namespace Zarovia::Gui {

// Real milliseconds between two calls; the clock starts at the first call, which gives 0.
class ElapsedStep {
public:
    int64_t next()
    {
        if (!m_timer.isValid()) {
            m_timer.start();
            m_previousMs = 0;
        }
        const int64_t now    = m_timer.elapsed();
        const int64_t result = now - m_previousMs;
        m_previousMs         = now;
        return result;
    }

private:
    QElapsedTimer m_timer;
    int64_t       m_previousMs = 0;
};

}
