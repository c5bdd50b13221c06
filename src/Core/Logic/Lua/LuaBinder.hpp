#pragma once
// Binding of C++ types to Lua: user types with fields, methods and comparisons,
// read-only enumerations and globals. Include only from the .cpp files that bind.
//
//   static const Lua::TypeInfo& pointType() {
//       static const Lua::TypeInfo info = Lua::UserType<Point>("Point")
//           .field("x", &Point::x)
//           .method("shift", [](Point& p, int d) { p.x += d; })
//           .eq()
//           .build();
//       return info;
//   }
//   Lua::State state;
//   state.bind(pointType());
//   Lua::setGlobalRef(state, "p", point);
//   state.run("p:shift(2)");
//
// A field of a bound type yields a reference to the member itself, which keeps
// its owning userdata alive. Objects given by reference must outlive the state.

#include "Lua/LuaState.hpp"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Zarovia::Core::Lua {

/// Header of every userdata the binder makes.
struct Box {
    const TypeInfo* type;   ///< null for an enumeration
    void*           object; ///< the bound object, or the Enumeration
    bool            owned;  ///< the object lives inside this userdata
};

/// A value of the wrong kind; callers add where the value came from.
class ZRCORELOGIC_EXPORT ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ~ConversionError() override;
};

/// A field or a method of a bound type.
class ZRCORELOGIC_EXPORT Member {
public:
    explicit Member(std::string name)
        : m_name(std::move(name))
    { }
    virtual ~Member();
    Member(const Member&)            = delete;
    Member& operator=(const Member&) = delete;

    const std::string& name() const noexcept { return m_name; }
    /// For methods, the C function to call with this member as upvalue 1; null for fields.
    lua_CFunction function() const noexcept { return m_function; }
    /// Fields: pushes the member of object; selfIndex holds the userdata of object.
    virtual void get(lua_State* L, void* object, int selfIndex) const;
    /// Fields: assigns the value at valueIndex to the member of object.
    virtual void set(lua_State* L, void* object, int valueIndex) const;

protected:
    lua_CFunction m_function = nullptr;

private:
    std::string m_name;
};

/// Description of a bound C++ type, made by UserType<T> once per process.
class TypeInfo {
public:
    using Compare = bool (*)(const void*, const void*);
    using Destroy = void (*)(void*);

    TypeInfo(TypeInfo&&) noexcept            = default;
    TypeInfo& operator=(TypeInfo&&) noexcept = default;

    const std::string&    name() const noexcept { return m_name; }
    const std::type_info& cppType() const noexcept { return *m_type; }
    Compare               equal() const noexcept { return m_equal; }
    Compare               less() const noexcept { return m_less; }
    Compare               lessEqual() const noexcept { return m_lessEqual; }
    Destroy               destroy() const noexcept { return m_destroy; }

    const Member* find(std::string_view key) const noexcept
    {
        auto it = m_members.find(key);
        return it == m_members.end() ? nullptr : it->second.get();
    }

private:
    template<class T>
    friend class UserType;
    TypeInfo(std::string name, const std::type_info& type)
        : m_name(std::move(name))
        , m_type(&type)
    { }

    std::string                                                 m_name;
    const std::type_info*                                       m_type;
    std::map<std::string, std::unique_ptr<Member>, std::less<>> m_members;
    Compare                                                     m_equal     = nullptr;
    Compare                                                     m_less      = nullptr;
    Compare                                                     m_lessEqual = nullptr;
    Destroy                                                     m_destroy   = nullptr;
};

/// A read-only table of names and integer values, bound as a global.
class ZRCORELOGIC_EXPORT Enumeration {
public:
    Enumeration(std::string name, std::initializer_list<std::pair<const char*, std::int64_t>> values);

    const std::string&  name() const noexcept { return m_name; }
    const std::int64_t* find(std::string_view key) const noexcept;

private:
    std::string                                       m_name;
    std::vector<std::pair<std::string, std::int64_t>> m_values;
};

namespace Detail {

inline constexpr std::size_t kBoxSize = sizeof(Box);

template<class V>
inline constexpr bool isInteger = (std::is_integral_v<V> && !std::is_same_v<V, bool>) || std::is_enum_v<V>;
template<class V>
inline constexpr bool isPlain =
    isInteger<V> || std::is_same_v<V, bool> || std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>;

/// Runs body as the body of a Lua C function: a C++ exception becomes a Lua error.
ZRCORELOGIC_EXPORT int guarded(lua_State* L, int (*body)(lua_State*, void*), void* context);
/// The binder's header of the userdata at index, or null for any other value.
ZRCORELOGIC_EXPORT Box* boxAt(lua_State* L, int index) noexcept;
/// The name of the value's type as scripts know it.
ZRCORELOGIC_EXPORT std::string       typeNameAt(lua_State* L, int index);
[[noreturn]] ZRCORELOGIC_EXPORT void throwExpected(lua_State* L, int index, const char* expected);
[[noreturn]] ZRCORELOGIC_EXPORT void throwExpectedType(lua_State* L, int index, const std::type_info& expected);
[[noreturn]] ZRCORELOGIC_EXPORT void throwArgument(int number, const std::string& method, const char* detail);
ZRCORELOGIC_EXPORT std::int64_t readInteger(lua_State* L, int index);
/// The descriptor bound for type in L's state; throws when there is none.
ZRCORELOGIC_EXPORT const TypeInfo& requireBound(lua_State* L, const std::type_info& type);
/// Pushes a new userdata of a bound type with storage bytes for an owned object
/// (0 for a reference); a non-zero owner index is kept alive by it.
ZRCORELOGIC_EXPORT Box* newBox(lua_State* L, const TypeInfo& type, std::size_t storage, int ownerIndex);

template<class T>
T& objectAt(lua_State* L, int index)
{
    Box* box = boxAt(L, index);
    if (!box || !box->type || box->type->cppType() != typeid(T))
        throwExpectedType(L, index, typeid(T));
    return *static_cast<T*>(box->object);
}

template<class T>
void pushReference(lua_State* L, T& object, int ownerIndex)
{
    newBox(L, requireBound(L, typeid(T)), 0, ownerIndex)->object = &object;
}

template<class T>
Box* pushUninitialized(lua_State* L)
{
    static_assert(alignof(T) <= alignof(std::max_align_t) && alignof(T) <= 8, "over-aligned type");
    return newBox(L, requireBound(L, typeid(T)), sizeof(T), 0);
}

template<class V>
void push(lua_State* L, const V& value)
{
    if constexpr (isInteger<V>) {
        static_assert(sizeof(V) < 8 || std::is_signed_v<V> || std::is_enum_v<V>, "unsigned 64-bit values do not fit");
        lua_pushinteger(L, static_cast<lua_Integer>(value));
    } else if constexpr (std::is_same_v<V, bool>) {
        lua_pushboolean(L, value ? 1 : 0);
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
        lua_pushlstring(L, value.data(), value.size());
    } else {
        Box* box = pushUninitialized<V>(L);
        new (box->object) V(value);
        box->owned = true;
    }
}

/// Reads the value at index strictly: integers (exact, in range), booleans,
/// strings, or a reference to an object of a bound type.
template<class V>
decltype(auto) read(lua_State* L, int index)
{
    if constexpr (isInteger<V>) {
        const std::int64_t value = readInteger(L, index);
        using Raw                = std::conditional_t<std::is_enum_v<V>, std::underlying_type<V>, std::type_identity<V>>;
        if (!std::in_range<typename Raw::type>(value))
            throw ConversionError("integer out of range");
        return static_cast<V>(value);
    } else if constexpr (std::is_same_v<V, bool>) {
        if (lua_type(L, index) != LUA_TBOOLEAN)
            throwExpected(L, index, "boolean");
        return lua_toboolean(L, index) != 0;
    } else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>) {
        if (lua_type(L, index) != LUA_TSTRING)
            throwExpected(L, index, "string");
        std::size_t length = 0;
        const char* text   = lua_tolstring(L, index, &length);
        return V(text, length);
    } else {
        return objectAt<V>(L, index);
    }
}

template<class... A>
struct TypeList { };

template<class F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> { };
template<class R, class C, class S, class... A>
struct CallableTraits<R (C::*)(S, A...) const> {
    using Result = R;
    using Self   = S;
    using Args   = TypeList<A...>;
};
template<class R, class S, class... A>
struct CallableTraits<R (*)(S, A...)> {
    using Result = R;
    using Self   = S;
    using Args   = TypeList<A...>;
};
template<class R, class C, class S, class... A>
struct CallableTraits<R (C::*)(S, A...) const noexcept> : CallableTraits<R (C::*)(S, A...) const> { };
template<class R, class S, class... A>
struct CallableTraits<R (*)(S, A...) noexcept> : CallableTraits<R (*)(S, A...)> { };

template<class F>
struct MemberFunctionTraits;
template<class R, class C, class... A>
struct MemberFunctionTraits<R (C::*)(A...)> {
    using Result = R;
    using Self   = C&;
    using Args   = TypeList<A...>;
};
template<class R, class C, class... A>
struct MemberFunctionTraits<R (C::*)(A...) const> {
    using Result = R;
    using Self   = const C&;
    using Args   = TypeList<A...>;
};
template<class R, class C, class... A>
struct MemberFunctionTraits<R (C::*)(A...) noexcept> : MemberFunctionTraits<R (C::*)(A...)> { };
template<class R, class C, class... A>
struct MemberFunctionTraits<R (C::*)(A...) const noexcept> : MemberFunctionTraits<R (C::*)(A...) const> { };

template<class F>
using FunctionTraits = typename std::conditional_t<std::is_member_function_pointer_v<F>,
    std::type_identity<MemberFunctionTraits<F>>, std::type_identity<CallableTraits<F>>>::type;

/// How an argument is held during the call: plain values by value, objects of
/// bound types by reference unless the parameter takes a copy.
template<class A>
using Stored = std::conditional_t<isPlain<std::remove_cvref_t<A>> || !std::is_reference_v<A>, std::remove_cvref_t<A>, A>;

template<class A>
decltype(auto) readArgument(lua_State* L, int index, const std::string& method)
{
    try {
        return read<std::remove_cvref_t<A>>(L, index);
    } catch (const ConversionError& e) {
        throwArgument(index - 1, method, e.what());
    }
}

template<class T, class C, class M>
class Field final : public Member {
public:
    Field(std::string name, M C::*member)
        : Member(std::move(name))
        , m_member(member)
    { }

    void get(lua_State* L, void* object, int selfIndex) const override
    {
        M& value = static_cast<T*>(object)->*m_member;
        if constexpr (isPlain<M>)
            push(L, value);
        else
            pushReference(L, value, selfIndex);
    }

    void set(lua_State* L, void* object, int valueIndex) const override
    {
        try {
            static_cast<T*>(object)->*m_member = read<M>(L, valueIndex);
        } catch (const ConversionError& e) {
            throw std::runtime_error("bad value for field '" + name() + "' (" + e.what() + ")");
        }
    }

private:
    M C::*m_member;
};

template<class T, class F>
class Method final : public Member {
    using Traits = FunctionTraits<F>;
    using Result = typename Traits::Result;
    static_assert(
        std::is_base_of_v<std::remove_cvref_t<typename Traits::Self>, T>, "the first parameter of a method is the bound object");
    static_assert(!std::is_same_v<std::remove_cvref_t<Result>,
                      std::string> && !std::is_same_v<std::remove_cvref_t<Result>, std::string_view>,
        "methods return no strings");

public:
    Method(std::string name, F function)
        : Member(std::move(name))
        , m_callable(std::move(function))
    {
        m_function = &entry;
    }

private:
    static int entry(lua_State* L) { return guarded(L, &body, nullptr); }

    static int body(lua_State* L, void*)
    {
        const auto& self = *static_cast<const Method*>(lua_touserdata(L, lua_upvalueindex(1)));
        return self.callWith(L, typename Traits::Args{});
    }

    template<class... A>
    int callWith(lua_State* L, TypeList<A...>) const
    {
        return callIndexed<A...>(L, std::index_sequence_for<A...>{});
    }

    template<class... A, std::size_t... I>
    int callIndexed(lua_State* L, std::index_sequence<I...>) const
    {
        Box* selfBox = boxAt(L, 1);
        if (!selfBox || selfBox->type == nullptr || selfBox->type->cppType() != typeid(T))
            throw std::runtime_error("bad self for '" + name() + "' (" + requireBound(L, typeid(T)).name() + " expected, got "
                + typeNameAt(L, 1) + "; call it as object:" + name() + "(...))");
        T& object = *static_cast<T*>(selfBox->object);

        // Arguments are read before and released after the call, so nothing that
        // can raise a Lua error runs while they are alive.
        auto invoke = [&]() -> decltype(auto) {
            std::tuple<Stored<A>...> args{readArgument<A>(L, int(I) + 2, name())...};
            return std::invoke(m_callable, object, std::get<I>(args)...);
        };
        if constexpr (std::is_void_v<Result>) {
            invoke();
            return 0;
        } else if constexpr (isPlain<std::remove_cvref_t<Result>>) {
            const std::remove_cvref_t<Result> result = invoke();
            push(L, result);
            return 1;
        } else if constexpr (std::is_lvalue_reference_v<Result>) {
            auto& result = invoke();
            pushReference(L, result, 1);
            return 1;
        } else {
            Box* box = pushUninitialized<Result>(L);
            new (box->object) Result(invoke());
            box->owned = true;
            return 1;
        }
    }

    F m_callable;
};

} // namespace Detail

/// Builder of the descriptor of a bound type T.
template<class T>
class UserType {
public:
    explicit UserType(std::string name)
        : m_info(std::move(name), typeid(T))
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            m_info.m_destroy = [](void* object) { static_cast<T*>(object)->~T(); };
    }

    /// A member readable and writable as name; a member of a bound type gives a reference.
    template<class C, class M>
    UserType& field(std::string name, M C::*member)
    {
        static_assert(!std::is_function_v<M>, "use method() for member functions");
        static_assert(std::is_base_of_v<C, T>);
        static_assert(!std::is_same_v<M, std::string_view>, "string views are not fields");
        return add(std::make_unique<Detail::Field<T, C, M>>(std::move(name), member));
    }

    /// A method called as object:name(args): a member function of T, or a
    /// function or lambda whose first parameter is T&.
    template<class F>
    UserType& method(std::string name, F function)
    {
        return add(std::make_unique<Detail::Method<T, F>>(std::move(name), std::move(function)));
    }

    UserType& eq()
    {
        m_info.m_equal = [](const void* a, const void* b) {
            return bool(*static_cast<const T*>(a) == *static_cast<const T*>(b));
        };
        return *this;
    }
    UserType& lt()
    {
        m_info.m_less = [](const void* a, const void* b) { return bool(*static_cast<const T*>(a) < *static_cast<const T*>(b)); };
        return *this;
    }
    UserType& le()
    {
        m_info.m_lessEqual = [](const void* a, const void* b) {
            return bool(*static_cast<const T*>(a) <= *static_cast<const T*>(b));
        };
        return *this;
    }

    TypeInfo build() { return std::move(m_info); }

private:
    UserType& add(std::unique_ptr<Member> member)
    {
        std::string key = member->name();
        if (!m_info.m_members.emplace(std::move(key), std::move(member)).second)
            throw std::logic_error("duplicate member in bound type '" + m_info.m_name + "'");
        return *this;
    }

    TypeInfo m_info;
};

/// Sets a global to a copy of value (plain values and objects of bound types).
template<class V>
void setGlobal(State& state, const char* name, const V& value)
{
    struct Context {
        const char* name;
        const V*    value;
    } context{name, &value};
    state.call(
        [](lua_State* L, void* p) {
            auto& c = *static_cast<Context*>(p);
            Detail::push(L, *c.value);
            lua_setglobal(L, c.name);
        },
        &context);
}

/// Sets a global to a reference to object, which must outlive the state.
template<class T>
void setGlobalRef(State& state, const char* name, T& object)
{
    struct Context {
        const char* name;
        T*          object;
    } context{name, &object};
    state.call(
        [](lua_State* L, void* p) {
            auto& c = *static_cast<Context*>(p);
            Detail::pushReference(L, *c.object, 0);
            lua_setglobal(L, c.name);
        },
        &context);
}

/// Reads a global strictly as V; objects of bound types come back as copies.
template<class V>
V getGlobal(State& state, const char* name)
{
    static_assert(!std::is_same_v<V, std::string_view>, "a view would outlive the state's string");
    struct Context {
        const char*      name;
        std::optional<V> value;
    } context{name, std::nullopt};
    state.call(
        [](lua_State* L, void* p) {
            auto& c = *static_cast<Context*>(p);
            lua_getglobal(L, c.name);
            try {
                c.value.emplace(Detail::read<V>(L, -1));
            } catch (const ConversionError& e) {
                throw std::runtime_error(std::string("global '") + c.name + "' (" + e.what() + ")");
            }
            lua_pop(L, 1);
        },
        &context);
    return std::move(*context.value);
}

} // namespace Zarovia::Core::Lua
