#pragma once

#include "KestrumPlatformExport.hpp"
#include "ScopeTimer.hpp"

#include <iosfwd>
#include <string>

namespace Kestrum {

// Logs "start <name>" on construction and "end <name> (<us> us.)" when the scope
// ends, also by an exception; both lines are indented by two spaces per depth.
class KESTRUMPLATFORM_EXPORT TaskScopeLogger {
public:
    TaskScopeLogger(std::string name, int depth, std::ostream* out);
    ~TaskScopeLogger();

    TaskScopeLogger(const TaskScopeLogger&)            = delete;
    TaskScopeLogger& operator=(const TaskScopeLogger&) = delete;

private:
    std::string   m_name;
    int           m_depth = 0;
    std::ostream* m_out   = nullptr;
    ScopeTimer    m_timer;
};

}
