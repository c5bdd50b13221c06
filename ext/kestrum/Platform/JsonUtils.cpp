#include "JsonUtils.hpp"

#include "JsonTextWriter.hpp"
#include "Logger.hpp"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace Kestrum {

namespace {

// Deeper nesting is a parse error; it keeps every recursive walk of a read tree well inside the stack.
constexpr size_t kMaxNestingDepth = 1000;

// ---------------------------------------------------------------------------
// Numbers are converted from their text here, not by RapidJSON: its full-precision
// conversion (1.1.0) reads outside its tables on some long numbers and refuses others.

// For the text of a number whose double is out of range: true when it is too large
// (its magnitude is at least 1), false when it is too close to zero.
bool overflowsDouble(const char* p, const char* end)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (*p == '-')
        ++p;
    // Decimal exponent of the first non-zero digit.
    int64_t lead = -1;
    if (*p != '0') {
        const char* digits = p;
        while (p != end && isDigit(*p))
            ++p;
        lead = (p - digits) - 1;
    } else {
        ++p;
        if (p != end && *p == '.')
            for (++p; p != end && *p == '0'; ++p)
                --lead;
    }
    while (p != end && (isDigit(*p) || *p == '.'))
        ++p;
    int64_t exponent = 0;
    bool    negative = false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+'))
            ++p;
        // Saturated far beyond any lead a text can give.
        for (; p != end && isDigit(*p); ++p)
            if (exponent < 1'000'000'000'000)
                exponent = exponent * 10 + (*p - '0');
    }
    return lead + (negative ? -exponent : exponent) >= 0;
}

// The text [str, end) of a JSON number into a scalar: an integer without fraction and
// exponent that fits 64 bits becomes an int (from 2^63 to 2^64 - 1 holding the same 64
// bits), any other number the correctly rounded double; a value too close to zero gives
// a zero of its sign. False for a value too large for a double.
bool convertNumber(const char* str, const char* end, PropertyTreeScalar& out)
{
    const bool minus     = *str == '-';
    uint64_t   magnitude = 0;
    const auto integer   = std::from_chars(str + minus, end, magnitude);
    if (integer.ptr == end && integer.ec == std::errc()) {
        if (!minus) {
            out = PropertyTreeScalar(static_cast<int64_t>(magnitude));
            return true;
        }
        if (magnitude <= uint64_t(1) << 63) {
            out = PropertyTreeScalar(static_cast<int64_t>(0 - magnitude));
            return true;
        }
    }
    double     value = 0.0;
    const auto real  = std::from_chars(str, end, value);
    if (real.ec == std::errc::result_out_of_range) {
        if (overflowsDouble(str, end))
            return false;
        value = minus ? -0.0 : 0.0;
    } else if (real.ec != std::errc() || real.ptr != end) {
        return false; // not reached for the text of a JSON number
    }
    out = PropertyTreeScalar(value);
    return true;
}

// ---------------------------------------------------------------------------
// Reading: a SAX handler that builds the tree in place. A value is converted into
// the node that already stands at its place, so a repeated name works on the
// earlier result (an object merges into an object, an array is laid over an array).

class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder> {
public:
    PropertyTree m_root;
    std::string  m_error;
    bool         m_rootNotContainer = false;

    bool Null()
    {
        PropertyTree* slot = nextValueSlot();
        if (!slot)
            return false;
        slot->emplace<0>();
        return true;
    }
    bool Bool(bool b) { return scalar(PropertyTreeScalar(b)); }
    // Every number comes as its JSON text (see ParseNumber below).
    bool RawNumber(const char* str, rapidjson::SizeType length, bool)
    {
        PropertyTreeScalar value;
        // RapidJSON's own message for such a number, at the number's offset.
        if (!convertNumber(str, str + length, value))
            return fail("Number too big to be stored in double.");
        return scalar(std::move(value));
    }
    bool String(const char* str, rapidjson::SizeType length, bool)
    {
        PropertyTree* slot = nextValueSlot();
        if (!slot)
            return false;
        slot->emplace<1>().emplace<4>(str, length);
        return true;
    }

    bool StartObject()
    {
        PropertyTree* slot = nextContainerSlot();
        if (!slot)
            return false;
        if (slot->isNull())
            slot->emplace<3>();
        else if (!slot->isMap())
            return fail("Object can not be merged into an earlier value of another kind");
        m_stack.push_back({slot, 0, false});
        return true;
    }
    bool Key(const char* str, rapidjson::SizeType length, bool)
    {
        auto& map = *std::get_if<3>(m_stack.back().m_node);
        // Keys usually come sorted (we write them so): a key after the last goes to the end in
        // constant time, with the fewest comparisons of the map's own.
        if (map.empty() || keyAfter(map.rbegin()->first, str, length))
            m_keySlot = &map.emplace_hint(
                                map.end(), std::piecewise_construct, std::forward_as_tuple(str, length), std::forward_as_tuple())
                             ->second;
        else
            m_keySlot = &map.try_emplace(std::string(str, length)).first->second;
        return true;
    }
    bool EndObject(rapidjson::SizeType)
    {
        m_stack.pop_back();
        return true;
    }

    bool StartArray()
    {
        PropertyTree* slot = nextContainerSlot();
        if (!slot)
            return false;
        if (slot->isNull())
            slot->emplace<2>();
        else if (!slot->isList())
            return fail("Array can not be merged into an earlier value of another kind");
        // Elements of a new list gather in a scratch list per depth and are moved into
        // a list of the exact size at the end; an earlier list of the same name is
        // converted into element by element instead.
        const size_t depth  = m_stack.size();
        const bool   staged = std::get_if<2>(slot)->empty();
        if (staged && m_scratch.size() <= depth)
            m_scratch.resize(depth + 1);
        m_stack.push_back({slot, 0, staged});
        return true;
    }
    bool EndArray(rapidjson::SizeType count)
    {
        auto& list = *std::get_if<2>(m_stack.back().m_node);
        if (m_stack.back().m_staged) {
            auto& scratch = m_scratch[m_stack.size() - 1];
            list.reserve(scratch.size());
            for (auto& item : scratch)
                list.emplace_back(std::move(item));
            scratch.clear();
        } else {
            // An earlier array under the same name may be longer.
            list.resize(count);
        }
        m_stack.pop_back();
        return true;
    }

private:
    struct Frame {
        PropertyTree* m_node;
        size_t        m_index;
        bool          m_staged;
    };
    std::vector<Frame>                     m_stack;
    std::vector<std::vector<PropertyTree>> m_scratch;
    PropertyTree*                          m_keySlot = nullptr;

    // Whether the key comes after `last` in the map's byte-wise order.
    static bool keyAfter(const std::string& last, const char* key, size_t length)
    {
        const size_t n = std::min(last.size(), length);
        for (size_t i = 0; i < n; ++i)
            if (last[i] != key[i])
                return static_cast<unsigned char>(last[i]) < static_cast<unsigned char>(key[i]);
        return last.size() < length;
    }

    bool fail(const char* message)
    {
        m_error = message;
        return false;
    }

    PropertyTree* nextValueSlot()
    {
        if (m_stack.empty()) {
            m_rootNotContainer = true;
            return nullptr;
        }
        Frame& top = m_stack.back();
        if (auto* list = std::get_if<2>(top.m_node)) {
            if (top.m_staged)
                return &m_scratch[m_stack.size() - 1].emplace_back();
            const size_t i = top.m_index++;
            return i < list->size() ? &(*list)[i] : &list->emplace_back();
        }
        return m_keySlot;
    }

    PropertyTree* nextContainerSlot()
    {
        if (m_stack.empty())
            return &m_root;
        if (m_stack.size() >= kMaxNestingDepth) {
            m_error = "Nesting is deeper than " + std::to_string(kMaxNestingDepth) + " levels";
            return nullptr;
        }
        return nextValueSlot();
    }

    bool scalar(PropertyTreeScalar&& value)
    {
        PropertyTree* slot = nextValueSlot();
        if (!slot)
            return false;
        slot->emplace<1>(std::move(value));
        return true;
    }
};

size_t skipJsonWhitespace(const char* data, size_t size)
{
    size_t i = 0;
    while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
        ++i;
    return i;
}

constexpr unsigned kReadFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;

}

}

RAPIDJSON_NAMESPACE_BEGIN

// The reader's number scanner for our reading: the same grammar, error codes and offsets
// as RapidJSON's own, but the text goes to the handler without any conversion (RapidJSON's
// scanner converts even when it passes numbers as text, and refuses some valid ones then,
// such as 400 integer digits with an exponent of -399, or 0e400).
template<>
template<>
void Reader::ParseNumber<Kestrum::kReadFlags, InsituStringStream, Kestrum::TreeBuilder>(
    InsituStringStream& is, Kestrum::TreeBuilder& handler)
{
    // The text ends with a zero byte, which stops every loop below.
    auto        isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char* start   = is.src_;
    const char* p       = start;
    auto        offset  = [&](const char* at) { return static_cast<size_t>(at - is.head_); };
    if (*p == '-')
        ++p;
    if (*p == '0')
        ++p;
    else if (*p >= '1' && *p <= '9')
        while (isDigit(*++p)) { }
    else
        RAPIDJSON_PARSE_ERROR(kParseErrorValueInvalid, offset(p));
    if (*p == '.') {
        if (!isDigit(*++p))
            RAPIDJSON_PARSE_ERROR(kParseErrorNumberMissFraction, offset(p));
        while (isDigit(*++p)) { }
    }
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!isDigit(*p))
            RAPIDJSON_PARSE_ERROR(kParseErrorNumberMissExponent, offset(p));
        while (isDigit(*++p)) { }
    }
    is.src_ = const_cast<char*>(p);
    // A text longer than the handler's length type can tell.
    if (static_cast<size_t>(p - start) > std::numeric_limits<SizeType>::max())
        RAPIDJSON_PARSE_ERROR(kParseErrorValueInvalid, offset(start));
    if (!handler.RawNumber(start, static_cast<SizeType>(p - start), false))
        RAPIDJSON_PARSE_ERROR(kParseErrorTermination, offset(start));
}

RAPIDJSON_NAMESPACE_END

namespace Kestrum {

namespace {

bool holdsNonFiniteDouble(const PropertyTree& node)
{
    switch (node.index()) {
        case 1: {
            const auto* d = std::get_if<3>(std::get_if<1>(&node));
            return d && !std::isfinite(*d);
        }
        case 2:
            for (const auto& item : *std::get_if<2>(&node))
                if (holdsNonFiniteDouble(item))
                    return true;
            return false;
        case 3:
            for (const auto& [key, value] : *std::get_if<3>(&node))
                if (holdsNonFiniteDouble(value))
                    return true;
            return false;
        default: return false;
    }
}

}

bool readJsonFromBufferNoexcept(const std::string& text, PropertyTree& out, std::string* error) noexcept
{
    try {
        const char* data = text.data();
        size_t      size = text.size();
        if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB
            && static_cast<unsigned char>(data[2]) == 0xBF) {
            data += 3;
            size -= 3;
        }

        // In-place parsing decodes strings inside a private copy of the text instead of
        // gathering them on the reader's stack first.
        std::string                   buffer(data, size);
        rapidjson::InsituStringStream stream(buffer.data());
        rapidjson::Reader             reader;
        TreeBuilder                   builder;
        const bool                    ok = !reader.Parse<kReadFlags>(stream, builder).IsError();

        std::string message;
        size_t      offset = 0;
        if (!ok) {
            offset = reader.GetErrorOffset();
            if (builder.m_rootNotContainer) {
                message = "Expect either an object or array at root";
                offset  = skipJsonWhitespace(data, size);
            } else if (reader.GetParseErrorCode() == rapidjson::kParseErrorTermination && !builder.m_error.empty()) {
                message = builder.m_error;
            } else {
                message = rapidjson::GetParseError_En(reader.GetParseErrorCode());
            }
        } else if (stream.Tell() < size) {
            // The reader takes a zero byte for the end of the text.
            message = rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular);
            offset  = stream.Tell();
        } else {
            out = std::move(builder.m_root);
            return true;
        }
        Logger(3) << message << " (" << offset << ")";
        if (error)
            *error = message + " (at byte " + std::to_string(offset) + ")";
        return false;
    } catch (...) {
        return false;
    }
}

PropertyTree readJsonFromBuffer(const std::string& text)
{
    PropertyTree result;
    if (!readJsonFromBufferNoexcept(text, result))
        throw std::runtime_error("Failed to read JSON");
    return result;
}

bool writeJsonToBufferNoexcept(std::string& out, const PropertyTree& tree, bool pretty) noexcept
{
    try {
        if (pretty) {
            if (holdsNonFiniteDouble(tree))
                return false;
            std::ostringstream stream;
            PropertyTree::printReadableJson(stream, tree);
            out = std::move(stream).str();
            return true;
        }
        if (tree.isNull())
            return false;
        JsonTextWriter writer;
        if (!writer.writeTree(tree))
            return false;
        out = writer.take();
        return true;
    } catch (...) {
        return false;
    }
}

std::string writeJsonToBuffer(const PropertyTree& tree, bool pretty)
{
    std::string result;
    if (!writeJsonToBufferNoexcept(result, tree, pretty))
        throw std::runtime_error("Failed to write JSON");
    return result;
}

}
