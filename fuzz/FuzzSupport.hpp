#pragma once

// Shared pieces of every fuzz target: a logger that drops every message, and the abort that reports
// a broken invariant.

#include "Logger.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace ZrFuzz {

class SilentBackend : public Kestrum::ILoggerBackend {
public:
    bool IsLogLevelEnabled(int) const override { return false; }
    void FlushMessage(const std::string&, int) const override { }
};

// Installs the silent logger.
inline void silenceLogging()
{
    Kestrum::Logger::SetLoggerBackend(std::make_unique<SilentBackend>());
}

inline void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

}
