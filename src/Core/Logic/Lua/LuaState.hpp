#pragma once
// A Lua state for one formula run. This header is light: the binding templates
// are in LuaBinder.hpp, included only by the files that bind types.

#include "ZRCoreLogicExport.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

struct lua_State;

namespace Zarovia::Core::Lua {

class TypeInfo;
class Enumeration;

/// A number read from Lua: integers are kept exact; other values are converted
/// the way Lua converts numbers and numeric strings (0 when that fails).
struct Number {
    bool         isInteger = false;
    std::int64_t integer   = 0;
    double       number    = 0.0;
};

/// One fresh Lua state. Only the math library is open. Every failure (compile
/// error, run-time error, exceeded budget, C++ exception in a bound function)
/// leaves as std::runtime_error whose text is "lua: error: " + Lua's message.
/// Objects handed in by reference must outlive the state.
class ZRCORELOGIC_EXPORT State {
public:
    /// VM instructions one state may execute over all its runs.
    static constexpr int kInstructionBudget = 10'000'000;
    /// Bytes the state may allocate.
    static constexpr std::size_t kMemoryLimit = std::size_t(64) << 20;

    State();
    ~State();
    State(const State&)            = delete;
    State& operator=(const State&) = delete;

    /// Makes the metatable of a bound type; the descriptor must outlive the state.
    /// Binding the same descriptor again does nothing.
    void bind(const TypeInfo& type);
    /// Sets a global read-only table of the enumeration's names and values.
    void bind(const Enumeration& enumeration);

    /// Loads and runs one chunk of source text; values it returns are dropped.
    void run(const std::string& chunk);

    /// Reads a global as a number (see Number).
    Number getNumber(const char* name);

    /// The descriptor bound for a C++ type, or null.
    const TypeInfo* boundType(const std::type_info& type) const noexcept;

    lua_State* handle() const noexcept { return m_L; }
    /// The State that owns a raw Lua state made by this class.
    static State& of(lua_State* L) noexcept;

    /// Runs body(L, context) as a protected Lua call: Lua errors and C++
    /// exceptions inside it leave as the runtime error described above.
    using Body = void (*)(lua_State* L, void* context);
    void call(Body body, void* context);

private:
    static void*      allocate(void* ud, void* ptr, std::size_t oldSize, std::size_t newSize) noexcept;
    [[noreturn]] void raiseTop();

    lua_State*                   m_L      = nullptr;
    std::size_t                  m_memory = 0;
    std::vector<const TypeInfo*> m_bound;
};

} // namespace Zarovia::Core::Lua
