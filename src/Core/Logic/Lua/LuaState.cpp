/*
 * Runs Lua chunks under a memory limit and an instruction count hook, and exposes bound C++ types
 * and enumerations to them as userdata. Each userdata starts with a Box header, and the metatable
 * of a type sits in the registry under the address of its TypeInfo, so a type must be bound before
 * objects of it are pushed. Errors cross the border twice: guarded turns a C++ exception into a
 * Lua error, and raiseTop turns the error caught by lua_pcall back into a std::runtime_error. The
 * state keeps plain pointers to descriptors and enumerations, which must outlive it.
 */
#include "Lua/LuaBinder.hpp"

#include <cstdlib>
#include <cstring>

namespace Zarovia::Core::Lua {

namespace {

// Registry key of the metatable shared by the enumerations.
const char kEnumerationKey = 0;

void copyMessage(char (&buffer)[1024], const char* text)
{
    // strncpy adds no terminator when the text fills the space, so the last byte is set by hand;
    // longer messages are cut to 1023 characters.
    std::strncpy(buffer, text, sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = '\0';
}

// Reading an unknown name or a non-string key yields nil, whereas userNewIndex raises an error for
// the same key.
int userIndex(lua_State* L)
{
    return Detail::guarded(
        L,
        [](lua_State* L, void*) {
            Box* box = static_cast<Box*>(lua_touserdata(L, 1));
            if (lua_type(L, 2) != LUA_TSTRING) {
                lua_pushnil(L);
                return 1;
            }
            std::size_t   length = 0;
            const char*   key    = lua_tolstring(L, 2, &length);
            const Member* member = box->type->find(std::string_view(key, length));
            if (!member) {
                lua_pushnil(L);
            } else if (lua_CFunction function = member->function()) {
                // Method::body fetches the member back from upvalue 1, which is why the descriptor
                // has to stay at a fixed address while scripts can run.
                lua_pushlightuserdata(L, const_cast<Member*>(member));
                lua_pushcclosure(L, function, 1);
            } else {
                // Index 1 is the userdata being read; a field of a bound type stores it as owner
                // of the reference it pushes.
                member->get(L, box->object, 1);
            }
            return 1;
        },
        nullptr);
}

int userNewIndex(lua_State* L)
{
    return Detail::guarded(
        L,
        [](lua_State* L, void*) {
            Box*             box    = static_cast<Box*>(lua_touserdata(L, 1));
            const Member*    member = nullptr;
            std::string_view key;
            if (lua_type(L, 2) == LUA_TSTRING) {
                std::size_t length = 0;
                const char* text   = lua_tolstring(L, 2, &length);
                key                = std::string_view(text, length);
                member             = box->type->find(key);
            }
            // A key that is not a string is reported by its type: p[1] = 2 on a Point gives
            // "'Point' has no field '(number)'".
            if (!member)
                throw std::runtime_error("'" + box->type->name() + "' has no field '"
                    + (key.empty() ? "(" + Detail::typeNameAt(L, 2) + ")" : std::string(key)) + "'");
            if (member->function())
                throw std::runtime_error("method '" + std::string(key) + "' of '" + box->type->name() + "' can not be assigned");
            member->set(L, box->object, 3);
            return 0;
        },
        nullptr);
}

int userEqual(lua_State* L)
{
    Box* a     = Detail::boxAt(L, 1);
    Box* b     = Detail::boxAt(L, 2);
    bool equal = false;
    if (a && b && a->type && a->type == b->type) {
        const TypeInfo::Compare compare = a->type->equal();
        // Without a registered comparison, equality means the same C++ object, so two separate
        // references to one member still compare equal.
        equal                           = compare ? compare(a->object, b->object) : a->object == b->object;
    }
    lua_pushboolean(L, equal ? 1 : 0);
    return 1;
}

// Wraps the getter because a pointer to member function can not be passed through the void*
// context of guarded.
struct Ordering {
    TypeInfo::Compare (TypeInfo::*compare)() const noexcept;
};

int compareWith(lua_State* L, TypeInfo::Compare (TypeInfo::*which)() const noexcept)
{
    Ordering ordering{which};
    return Detail::guarded(
        L,
        [](lua_State* L, void* p) {
            const auto&       ordering = *static_cast<Ordering*>(p);
            Box*              a        = Detail::boxAt(L, 1);
            Box*              b        = Detail::boxAt(L, 2);
            TypeInfo::Compare compare  = nullptr;
            // Both operands must share one descriptor before their objects reach the comparison,
            // which casts them to T unchecked.
            if (a && b && a->type && a->type == b->type)
                compare = (a->type->*ordering.compare)();
            if (!compare)
                throw std::runtime_error("attempt to compare " + Detail::typeNameAt(L, 1) + " with " + Detail::typeNameAt(L, 2));
            lua_pushboolean(L, compare(a->object, b->object) ? 1 : 0);
            return 1;
        },
        &ordering);
}

// Lua evaluates a > b as b < a, so this handler serves both operators.
int userLess(lua_State* L)
{
    return compareWith(L, &TypeInfo::less);
}
int userLessEqual(lua_State* L)
{
    return compareWith(L, &TypeInfo::lessEqual);
}

int userCollect(lua_State* L)
{
    Box* box = static_cast<Box*>(lua_touserdata(L, 1));
    // References leave their object alone, and so does a box whose constructor threw, since owned
    // is set after construction. Clearing the flag first keeps a second call from destroying the
    // object again. destroy() is not null here, as bind installs this handler just for types that
    // have one.
    if (box->owned) {
        box->owned = false;
        box->type->destroy()(box->object);
    }
    return 0;
}

int enumerationIndex(lua_State* L)
{
    const auto*         enumeration = static_cast<const Enumeration*>(static_cast<Box*>(lua_touserdata(L, 1))->object);
    const std::int64_t* value       = nullptr;
    if (lua_type(L, 2) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* key    = lua_tolstring(L, 2, &length);
        value              = enumeration->find(std::string_view(key, length));
    }
    if (value)
        lua_pushinteger(L, *value);
    else
        lua_pushnil(L);
    return 1;
}

int enumerationNewIndex(lua_State* L)
{
    return Detail::guarded(
        L,
        [](lua_State* L, void*) -> int {
            const auto* enumeration = static_cast<const Enumeration*>(static_cast<Box*>(lua_touserdata(L, 1))->object);
            throw std::runtime_error("enumeration '" + enumeration->name() + "' is read-only");
        },
        nullptr);
}

void budgetHook(lua_State* L, lua_Debug*)
{
    // Level 0 is the Lua function that ran out of its budget.
    luaL_where(L, 0);
    lua_pushliteral(L, "instruction budget exceeded");
    lua_concat(L, 2);
    // Unwinds to the lua_pcall in call or run, which reports it like other script errors.
    lua_error(L);
}

// Lua calls this for an error raised outside a protected call and aborts the process if it
// returns, so it leaves by throwing.
int panic(lua_State* L)
{
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "unprotected error";
    throw std::runtime_error(std::string("lua: error: ") + text);
}

struct Frame {
    State::Body body;
    void*       context;
};

// Returns no values to Lua; a body hands its results back through its context.
int protectedEntry(lua_State* L)
{
    return Detail::guarded(
        L,
        [](lua_State* L, void* p) {
            auto* frame = static_cast<Frame*>(p);
            frame->body(L, frame->context);
            return 0;
        },
        lua_touserdata(L, 1));
}

// Only the math library is opened here, so a chunk has no print, pairs or pcall unless the host
// supplies them.
void openLibraries(lua_State* L, void*)
{
    luaL_requiref(L, LUA_MATHLIBNAME, luaopen_math, 1);
    // A fixed seed keeps formulas that draw random numbers reproducible.
    lua_getfield(L, -1, "randomseed");
    lua_pushinteger(L, 0);
    lua_call(L, 1, 0);
    lua_pop(L, 1);
}

} // namespace

ConversionError::~ConversionError() = default;

Member::~Member() = default;

// Reached for members that do not override it, such as methods; userIndex tests function() first
// and so does not get here for them.
void Member::get(lua_State*, void*, int) const
{
    throw std::logic_error("'" + m_name + "' is not a field");
}

void Member::set(lua_State*, void*, int) const
{
    throw std::logic_error("'" + m_name + "' is not a field");
}

Enumeration::Enumeration(std::string name, std::initializer_list<std::pair<const char*, std::int64_t>> values)
    : m_name(std::move(name))
{
    m_values.reserve(values.size());
    for (const auto& [key, value] : values)
        m_values.emplace_back(key, value);
}

// Scans in declaration order, so the first of two equal names wins. The returned pointer refers to
// the stored value and lives as long as the enumeration.
const std::int64_t* Enumeration::find(std::string_view key) const noexcept
{
    for (const auto& entry : m_values)
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

namespace Detail {

// Returns the number of results body left on the stack, or does not return at all when body threw.
int guarded(lua_State* L, int (*body)(lua_State*, void*), void* context)
{
    // The message is copied out so that the Lua error below is raised with no
    // C++ object left alive in this frame.
    char message[1024];
    try {
        return body(L, context);
    } catch (const std::exception& e) {
        copyMessage(message, e.what());
    } catch (...) {
        copyMessage(message, "unknown C++ exception");
    }
    // Level 1 is whoever called the C function: a script position for a metamethod, an empty
    // string when the host made the call directly.
    luaL_where(L, 1);
    lua_pushstring(L, message);
    lua_concat(L, 2);
    return lua_error(L);
}

Box* boxAt(lua_State* L, int index) noexcept
{
    // Every full userdata of our states is made by the binder.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) < kBoxSize)
        return nullptr;
    return static_cast<Box*>(lua_touserdata(L, index));
}

std::string typeNameAt(lua_State* L, int index)
{
    if (Box* box = boxAt(L, index))
        return box->type ? box->type->name() : static_cast<const Enumeration*>(box->object)->name();
    return luaL_typename(L, index);
}

void throwExpected(lua_State* L, int index, const char* expected)
{
    throw ConversionError(std::string(expected) + " expected, got " + typeNameAt(L, index));
}

void throwExpectedType(lua_State* L, int index, const std::type_info& expected)
{
    const TypeInfo* type = State::of(L).boundType(expected);
    throwExpected(L, index, type ? type->name().c_str() : expected.name());
}

void throwArgument(int number, const std::string& method, const char* detail)
{
    throw std::runtime_error("bad argument #" + std::to_string(number) + " to '" + method + "' (" + detail + ")");
}

std::int64_t readInteger(lua_State* L, int index)
{
    // Checked first because lua_tointegerx would also accept the string "5". Of the numbers, 3.0
    // reads as 3 and 3.5 is refused below.
    if (lua_type(L, index) != LUA_TNUMBER)
        throwExpected(L, index, "integer");
    int        isInteger = 0;
    const auto value     = lua_tointegerx(L, index, &isInteger);
    if (!isInteger)
        throw ConversionError("integer expected, got a number without integer value");
    return value;
}

const TypeInfo& requireBound(lua_State* L, const std::type_info& type)
{
    const TypeInfo* info = State::of(L).boundType(type);
    if (!info)
        throw std::logic_error(std::string("type ") + type.name() + " is not bound in this state");
    return *info;
}

Box* newBox(lua_State* L, const TypeInfo& type, std::size_t storage, int ownerIndex)
{
    // A relative index would shift once the new userdata is pushed: -1 would then name the
    // userdata itself.
    if (ownerIndex != 0)
        ownerIndex = lua_absindex(L, ownerIndex);
    void* memory = lua_newuserdatauv(L, kBoxSize + storage, ownerIndex != 0 ? 1 : 0);
    // An owned object lies right behind the header; with no storage, object stays null until the
    // caller sets it. The caller also sets owned, after the object is constructed.
    Box*  box    = new (memory) Box{&type, storage ? static_cast<char*>(memory) + kBoxSize : nullptr, false};
    lua_rawgetp(L, LUA_REGISTRYINDEX, &type);
    lua_setmetatable(L, -2);
    if (ownerIndex != 0) {
        // The user value is a strong reference, so the collector keeps the owner while this
        // reference exists.
        lua_pushvalue(L, ownerIndex);
        lua_setiuservalue(L, -2, 1);
    }
    return box;
}

} // namespace Detail

State::State()
{
    // Lua calls allocate from within lua_newstate, so m_memory must already hold its initial value
    // here.
    m_L = lua_newstate(&State::allocate, this);
    if (!m_L)
        throw std::runtime_error("lua: error: not enough memory");
    *static_cast<State**>(lua_getextraspace(m_L)) = this;
    lua_atpanic(m_L, &panic);
    try {
        call(&openLibraries, nullptr);
    } catch (...) {
        // The destructor does not run when a constructor throws, so the state is closed here.
        lua_close(m_L);
        throw;
    }
    lua_sethook(m_L, &budgetHook, LUA_MASKCOUNT, kInstructionBudget);
}

State::~State()
{
    // Closing runs the remaining finalizers and frees memory through allocate, so the bound
    // descriptors and this object are still needed.
    lua_close(m_L);
}

State& State::of(lua_State* L) noexcept
{
    return **static_cast<State**>(lua_getextraspace(L));
}

void* State::allocate(void* ud, void* ptr, std::size_t oldSize, std::size_t newSize) noexcept
{
    auto&             self = *static_cast<State*>(ud);
    const std::size_t old  = ptr ? oldSize : 0; // without a block, oldSize tells the kind of object
    if (newSize == 0) {
        std::free(ptr);
        self.m_memory -= old;
        return nullptr;
    }
    // Only growth is tested: going from 100 to 300 bytes needs 200 left under the limit. On null,
    // Lua tries a full collection and then raises a memory error.
    if (newSize > old && newSize - old > kMemoryLimit - self.m_memory)
        return nullptr;
    void* block = std::realloc(ptr, newSize);
    // The total changes only on success, since a failed realloc leaves the old block in place.
    if (block)
        self.m_memory = self.m_memory - old + newSize;
    return block;
}

void State::raiseTop()
{
    std::string text = "lua: error: ";
    if (lua_type(m_L, -1) == LUA_TSTRING) {
        std::size_t length  = 0;
        const char* message = lua_tolstring(m_L, -1, &length);
        text.append(message, length);
    } else {
        text += "(error object is a ";
        text += luaL_typename(m_L, -1);
        text += " value)";
    }
    // Popped after the copy, because Lua may free the string once it is off the stack.
    lua_pop(m_L, 1);
    throw std::runtime_error(text);
}

void State::call(Body body, void* context)
{
    Frame frame{body, context};
    lua_pushcfunction(m_L, &protectedEntry);
    // The frame can live on the C++ stack because lua_pcall finishes before this function returns.
    lua_pushlightuserdata(m_L, &frame);
    if (lua_pcall(m_L, 1, 0, 0) != LUA_OK)
        raiseTop();
}

void State::run(const std::string& chunk)
{
    // Text only: precompiled chunks are not checked by the loader.
    int status = luaL_loadbufferx(m_L, chunk.data(), chunk.size(), chunk.c_str(), "t");
    if (status == LUA_OK)
        status = lua_pcall(m_L, 0, 0, 0);
    if (status != LUA_OK)
        raiseTop();
}

void State::bind(const TypeInfo& type)
{
    // Binding the same descriptor again does nothing; a second descriptor for the same C++ type is
    // an error, as boundType could not tell them apart.
    for (const TypeInfo* bound : m_bound) {
        if (bound == &type)
            return;
        if (bound->cppType() == type.cppType())
            throw std::logic_error("type '" + type.name() + "' is bound twice");
    }
    call(
        [](lua_State* L, void* p) {
            const auto* type = static_cast<const TypeInfo*>(p);
            lua_createtable(L, 0, 7);
            // Lua's own messages name the type ("attempt to compare two Inner values").
            lua_pushlstring(L, type->name().data(), type->name().size());
            lua_setfield(L, -2, "__name");
            lua_pushcfunction(L, &userIndex);
            lua_setfield(L, -2, "__index");
            lua_pushcfunction(L, &userNewIndex);
            lua_setfield(L, -2, "__newindex");
            lua_pushcfunction(L, &userEqual);
            lua_setfield(L, -2, "__eq");
            if (type->less()) {
                lua_pushcfunction(L, &userLess);
                lua_setfield(L, -2, "__lt");
            }
            if (type->lessEqual()) {
                lua_pushcfunction(L, &userLessEqual);
                lua_setfield(L, -2, "__le");
            }
            if (type->destroy()) {
                lua_pushcfunction(L, &userCollect);
                lua_setfield(L, -2, "__gc");
            }
            lua_rawsetp(L, LUA_REGISTRYINDEX, type);
        },
        const_cast<TypeInfo*>(&type));
    // Recorded after the metatable exists, so a failed call leaves the type unbound.
    m_bound.push_back(&type);
}

void State::bind(const Enumeration& enumeration)
{
    call(
        [](lua_State* L, void* p) {
            auto* enumeration = static_cast<Enumeration*>(p);
            new (lua_newuserdatauv(L, Detail::kBoxSize, 0)) Box{nullptr, enumeration, false};
            // The first enumeration creates the metatable, later ones reuse it. The extra
            // lua_pushvalue is needed because lua_rawsetp pops what it stores.
            if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kEnumerationKey) == LUA_TNIL) {
                lua_pop(L, 1);
                lua_createtable(L, 0, 2);
                lua_pushcfunction(L, &enumerationIndex);
                lua_setfield(L, -2, "__index");
                lua_pushcfunction(L, &enumerationNewIndex);
                lua_setfield(L, -2, "__newindex");
                lua_pushvalue(L, -1);
                lua_rawsetp(L, LUA_REGISTRYINDEX, &kEnumerationKey);
            }
            lua_setmetatable(L, -2);
            lua_setglobal(L, enumeration->name().c_str());
        },
        const_cast<Enumeration*>(&enumeration));
}

Number State::getNumber(const char* name)
{
    struct Context {
        const char* name;
        Number      value;
    } context{name, {}};
    call(
        [](lua_State* L, void* p) {
            auto& c = *static_cast<Context*>(p);
            lua_getglobal(L, c.name);
            if (lua_isinteger(L, -1)) {
                c.value.isInteger = true;
                c.value.integer   = lua_tointeger(L, -1);
                c.value.number    = static_cast<double>(c.value.integer);
            } else {
                int converted  = 0;
                c.value.number = lua_tonumberx(L, -1, &converted);
                if (!converted)
                    c.value.number = 0.0;
            }
            lua_pop(L, 1);
        },
        &context);
    return context.value;
}

const TypeInfo* State::boundType(const std::type_info& type) const noexcept
{
    // Comparing addresses first is the cheap case; the second pass finds a type whose type_info is
    // duplicated across shared libraries.
    for (const TypeInfo* bound : m_bound)
        if (&bound->cppType() == &type)
            return bound;
    for (const TypeInfo* bound : m_bound)
        if (bound->cppType() == type)
            return bound;
    return nullptr;
}

} // namespace Zarovia::Core::Lua
