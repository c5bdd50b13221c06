/*
 * Sums run times and call counts per named path of scopes. A nested ProfilerScope pushes its name
 * on its context when built and pops it when destroyed, which records the elapsed time under the
 * whole path; a flat one records under its name alone. Nested scopes on one context must therefore
 * end in reverse order. Names are kept as string_view, so their text must outlive the records.
 * Scopes made without a context use the default one unless a switcher has set another.
 */
#include "Profiler.hpp"

#include "Logger.hpp"

#include <array>
#include <iostream>
#include <map>

namespace Kestrum {

namespace {

constexpr size_t kMaxNames = 8;

struct PathKey {
    std::array<std::string_view, kMaxNames> names{};
    size_t                                  depth = 0;

    bool operator==(const PathKey&) const = default;
    bool operator<(const PathKey& other) const
    {
        // A path sorts before the paths nested in it, siblings by name bytes.
        if (names != other.names)
            return names < other.names;
        // Reached when all eight slots match, as for paths nine and ten levels deep that share
        // their first eight names.
        return depth < other.depth;
    }

    std::string join(std::string_view separator) const
    {
        std::string result;
        for (size_t level = 0; level < depth; ++level) {
            if (level > 0)
                result += separator;
            result += level < kMaxNames ? names[level] : std::string_view("???");
        }
        return result;
    }
};

struct RecordValue {
    int64_t totalNs = 0;
    int     count   = 0;
};

ProfilerContext* g_currentContext = nullptr;

ProfilerContext& currentContext()
{
    if (g_currentContext)
        return *g_currentContext;
    static ProfilerContext defaultContext;
    return defaultContext;
}

}

struct ProfilerContext::Impl {
    std::map<PathKey, RecordValue> records;
    RecordValue*                   lastRecord = nullptr;
    PathKey                        lastKey;
    PathKey                        current;

    void record(const PathKey& key, int64_t durationNs)
    {
        // Repeated records of one path skip the map search. The cached pointer stays valid because
        // std::map does not move its elements on insertion.
        if (!lastRecord || !(key == lastKey)) {
            lastRecord = &records[key];
            lastKey    = key;
        }
        lastRecord->totalNs += durationNs;
        ++lastRecord->count;
    }
};

bool ProfilerContext::s_enableLogging = false;

ProfilerContext::ProfilerContext()
    : m_impl(std::make_unique<Impl>())
{ }

ProfilerContext::~ProfilerContext() = default;

void ProfilerContext::addRecord(std::string_view name, int64_t durationMs)
{
    addFlat(name, durationMs * 1000000);
}

void ProfilerContext::clearAll()
{
    m_impl->records.clear();
    // The element it pointed to is gone. With null here, record searches the map again without
    // looking at the old lastKey.
    m_impl->lastRecord = nullptr;
    // Slots are cleared too, so later paths never carry names of the old ones.
    m_impl->current = PathKey{};
}

std::string ProfilerContext::printToStr() const
{
    std::string result;
    for (const auto& [key, value] : m_impl->records) {
        result += key.join("->");
        result += '=';
        // Nanoseconds are summed and cut to milliseconds only here: three calls of 400000 ns print
        // "=1 #3", not 0.
        result += std::to_string(value.totalNs / 1000000);
        result += " #";
        result += std::to_string(value.count);
        result += '\n';
    }
    return result;
}

void ProfilerContext::printToStdErr() const
{
    std::cerr << printToStr();
}

void ProfilerContext::setLoggingEnabled(bool enabled)
{
    s_enableLogging = enabled;
}

void ProfilerContext::push(std::string_view name)
{
    PathKey& current = m_impl->current;
    if (current.depth < kMaxNames)
        current.names[current.depth] = name;
    // Names that found no slot are counted too, so that each push is matched by one pop.
    ++current.depth;
    if (s_enableLogging)
        Logger(LogLevel::Debug) << current.join("->");
}

void ProfilerContext::pop(int64_t durationNs)
{
    PathKey&      current = m_impl->current;
    const PathKey key     = current;
    if (s_enableLogging)
        Logger(LogLevel::Debug) << "/ " << key.join("->");
    // Depth can be 0 if clearAll ran while a scope was open; going below it would wrap the
    // unsigned count.
    if (current.depth > 0) {
        --current.depth;
        // The freed slot must be emptied: equality compares all eight, so path "a" with a leftover
        // "b" would not match "a".
        if (current.depth < kMaxNames)
            current.names[current.depth] = {};
    }
    m_impl->record(key, durationNs);
}

void ProfilerContext::addFlat(std::string_view name, int64_t durationNs)
{
    PathKey key;
    key.names[0] = name;
    key.depth    = 1;
    m_impl->record(key, durationNs);
}

ProfilerScope::ProfilerScope(std::string_view name, bool nested)
    : ProfilerScope(name, currentContext(), nested)
{ }

// The scope keeps the context it started with, so push and pop reach the same one even if the
// default is switched in between.
ProfilerScope::ProfilerScope(std::string_view name, ProfilerContext& context, bool nested)
    : m_name(name)
    , m_nested(nested)
    , m_context(&context)
{
    if (m_nested)
        m_context->push(m_name);
}

ProfilerScope::~ProfilerScope()
{
    if (!m_context)
        return;
    // Read first, so that the bookkeeping below is not timed.
    const int64_t elapsed = m_timer.elapsedNano();
    if (m_nested)
        m_context->pop(elapsed);
    else
        m_context->addFlat(m_name, elapsed);
}

void ProfilerScope::addRecord(std::string_view name, int64_t durationMs)
{
    currentContext().addRecord(name, durationMs);
}

void ProfilerScope::clearAll()
{
    currentContext().clearAll();
}

std::string ProfilerScope::printToStr()
{
    return currentContext().printToStr();
}

void ProfilerScope::printToStdErr()
{
    currentContext().printToStdErr();
}

ProfilerDefaultContextSwitcher::ProfilerDefaultContextSwitcher(ProfilerContext& context)
{
    if (g_currentContext == &context) {
        m_sameAsCurrent = true;
        return;
    }
    // Null here means the default context was in use. Switchers must be destroyed in reverse
    // order, or the wrong context is put back.
    m_previous       = g_currentContext;
    g_currentContext = &context;
}

ProfilerDefaultContextSwitcher::~ProfilerDefaultContextSwitcher()
{
    if (!m_sameAsCurrent)
        g_currentContext = m_previous;
}

}
