#pragma once

#include "KestrumPlatformExport.hpp"
#include "ScopeTimer.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Kestrum {

// Durations and counts of named pieces of work, keyed by the path of nested
// scopes (up to eight named levels). Names are held as views: their characters
// must outlive the context.
class KESTRUMPLATFORM_EXPORT ProfilerContext {
public:
    ProfilerContext();
    ~ProfilerContext();

    ProfilerContext(const ProfilerContext&)            = delete;
    ProfilerContext& operator=(const ProfilerContext&) = delete;

    // A flat record of the given milliseconds.
    void addRecord(std::string_view name, int64_t durationMs);
    void clearAll();

    // One "path=ms #count" line per record, in path order.
    std::string printToStr() const;
    void        printToStdErr() const;

    // When on, nested scopes write a debug message as they open and close.
    static void setLoggingEnabled(bool enabled);

private:
    friend class ProfilerScope;
    struct Impl;

    void push(std::string_view name);
    void pop(int64_t durationNs);
    void addFlat(std::string_view name, int64_t durationNs);

    static bool s_enableLogging;

    std::unique_ptr<Impl> m_impl;
};

// Times the enclosing block into a context: nested scopes join the context's
// current path, flat ones record under their own name only.
class KESTRUMPLATFORM_EXPORT ProfilerScope {
public:
    // Records into the current context.
    ProfilerScope(std::string_view name, bool nested);
    ProfilerScope(std::string_view name, ProfilerContext& context, bool nested);
    ~ProfilerScope();

    ProfilerScope(const ProfilerScope&)            = default;
    ProfilerScope& operator=(const ProfilerScope&) = default;

    // The same operations on the current context.
    static void        addRecord(std::string_view name, int64_t durationMs);
    static void        clearAll();
    static std::string printToStr();
    static void        printToStdErr();

private:
    ScopeTimer       m_timer;
    std::string_view m_name;
    bool             m_nested  = true;
    ProfilerContext* m_context = nullptr;
};

// Makes a context current for its own lifetime; switchers nest like a stack.
// Without one, the current context is a process-wide default context.
class KESTRUMPLATFORM_EXPORT ProfilerDefaultContextSwitcher {
public:
    explicit ProfilerDefaultContextSwitcher(ProfilerContext& context);
    ~ProfilerDefaultContextSwitcher();

    ProfilerDefaultContextSwitcher(const ProfilerDefaultContextSwitcher&)            = default;
    ProfilerDefaultContextSwitcher& operator=(const ProfilerDefaultContextSwitcher&) = default;

private:
    ProfilerContext* m_previous      = nullptr;
    bool             m_sameAsCurrent = false;
};

}
