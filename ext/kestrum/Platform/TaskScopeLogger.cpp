/*
 * Writes an indented start line and a timed end line around a scope, and writes nothing when no
 * stream is given.
 */
#include "TaskScopeLogger.hpp"

#include <ostream>

namespace Kestrum {

namespace {
void writeLine(std::ostream* out, int depth, const std::string& text) noexcept
{
    if (!out)
        return;
    try {
        *out << std::string(static_cast<size_t>(depth > 0 ? depth * 2 : 0), ' ') << text << "\n";
    } catch (...) { }
}
}

TaskScopeLogger::TaskScopeLogger(std::string name, int depth, std::ostream* out)
    : m_name(std::move(name))
    , m_depth(depth)
    , m_out(out)
{
    writeLine(m_out, m_depth, "start " + m_name);
}

TaskScopeLogger::~TaskScopeLogger()
{
    // Building the text can throw before writeLine is entered, and an exception leaving a
    // destructor would end the program.
    try {
        writeLine(m_out, m_depth, "end " + m_name + " (" + std::to_string(m_timer.elapsedUS()) + " us.)");
    } catch (...) { }
}

}
