#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtCore/QList>

#include <cstdint>
#include <functional>

namespace Zarovia::Gui {

// An occasional action after a random period, advanced by the elapsed milliseconds its owner passes
// to tick. When the period is over a new one is drawn and the action runs if the check allows it.
class ZRGUIWIDGETS_EXPORT SporadicHandle {
public:
    struct SporadicConfig {
        bool                  enabled       = false;
        int                   minDelayMs    = 0;
        int                   randomRangeMs = 0; // 0 or less: the period is not drawn and stays as it was
        std::function<void()> action;
        std::function<bool()> check; // veto
    };

    // Disabled, with empty functions.
    SporadicHandle();
    explicit SporadicHandle(const SporadicConfig& config);

    // True when the period was over, whether or not the action ran; force runs it despite the check.
    bool tick(int msElapsed, bool force);
    // Ends the period now: a new one is drawn, the check is asked (and ignored), the action runs.
    void runNow();
    // Starts the period over with a new draw.
    void reset();

    int periodMs() const { return m_periodMs; }

private:
    void drawPeriod();

    SporadicConfig m_config;
    int            m_periodMs  = 0;
    int            m_elapsedMs = 0;
};

// A sliding-window limit on how many occasional events start. The clock gives milliseconds since the
// epoch; the default one is the wall clock.
class ZRGUIWIDGETS_EXPORT SporadicOrchestrator {
public:
    using Clock = std::function<int64_t()>;

    SporadicOrchestrator();
    explicit SporadicOrchestrator(Clock clock);

    // Forgets events older than the window; true (and the event is recorded) while at most maxEvents
    // remain, so up to maxEvents + 1 events start within any window.
    bool checkEventLimit(int windowMs, int maxEvents);

private:
    QList<int64_t> m_events;
    Clock          m_clock;
};

}
