/*
 * Writes scalars and trees as text to a stream, in a readable JSON-like form or a debug form.
 * PropertyTree::dump does the walk: it picks a one-line or multi-line layout for each list and map
 * and calls itself for the children. Each call writes its own indentation but no line break after
 * its value, so a parent passes level 0 to keep a child on the current line. The two entry points
 * at the end differ in their DumpParams and add the final line break.
 */
#include "PropertyTree.hpp"

#include "DoubleText.hpp"

#include <charconv>
#include <cmath>
#include <ostream>

namespace Kestrum {

namespace {

void writeStringForm(std::ostream& out, const std::string& text, bool quote, bool escape)
{
    static const char hexDigits[] = "0123456789abcdef";
    if (quote)
        out.put('"');
    if (!escape) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    } else {
        size_t plainStart = 0;
        auto   flushPlain = [&](size_t end) {
            if (end > plainStart)
                out.write(text.data() + plainStart, static_cast<std::streamsize>(end - plainStart));
        };
        for (size_t i = 0; i < text.size(); ++i) {
            // Without the cast, a signed char would make bytes from 0x80 up negative and send them
            // to the escapes; as it is, UTF-8 text passes through unchanged.
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c != '\\' && c != '"')
                continue;
            flushPlain(i);
            plainStart = i + 1;
            if (c == '\\')
                out << "\\\\";
            else if (c == '"')
                out << "\\\"";
            else {
                const char esc[] = {'\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 0xF]};
                out.write(esc, sizeof(esc));
            }
        }
        flushPlain(text.size());
    }
    if (quote)
        out.put('"');
}

// A double in the stream's general form when that reads back to the same value,
// else in the shortest form that does; ".0" marks it as a double when the text
// would otherwise read as an integer.
void writeReadableDouble(std::ostream& out, double value)
{
    char buf[64];
    // The upper limit keeps the digits, sign, point and exponent within `buf`.
    int  precision = static_cast<int>(out.precision());
    if (precision > 40)
        precision = 40;
    if (precision < 0)
        precision = 6;
    auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::general, precision);
    // A NaN would fail the comparison with itself, so non-finite values skip the read-back and the
    // mark.
    if (std::isfinite(value)) {
        double back   = 0.0;
        auto   parsed = std::from_chars(buf, res.ptr, back);
        // At precision 6, 0.1 reads back and stays, while 1.0 / 3 gives 0.333333 and is rewritten
        // as 0.3333333333333333. Rounding up can leave the range: at precision 2 the largest
        // double becomes 1.8e+308, hence the error check. The sign is tested apart because 0.0 ==
        // -0.0.
        if (parsed.ec != std::errc() || back != value || std::signbit(back) != std::signbit(value))
            res = std::to_chars(buf, buf + sizeof(buf), value);
        res.ptr = markAsDouble(buf, res.ptr);
    }
    out.write(buf, res.ptr - buf);
}

void writeIndent(std::ostream& out, const PropertyTree::DumpParams& params, int level)
{
    const long count = static_cast<long>(level) * params.m_indentWidth;
    for (long i = 0; i < count; ++i)
        out.put(' ');
}

bool isLeaf(const PropertyTree& node)
{
    return node.isNull() || node.isScalar();
}

bool isInlineList(const PropertyTreeList& list)
{
    for (const auto& item : list)
        if (!isLeaf(item))
            return false;
    return true;
}

}

void PropertyTreeScalar::print(std::ostream& out, bool quoteStrings, bool escapeStrings) const
{
    switch (index()) {
        case 0: out << "null"; break;
        case 1: out << (*std::get_if<1>(this) ? "true" : "false"); break;
        case 2: {
            char buf[24];
            auto res = std::to_chars(buf, buf + sizeof(buf), *std::get_if<2>(this));
            out.write(buf, res.ptr - buf);
            break;
        }
        case 3: writeReadableDouble(out, *std::get_if<3>(this)); break;
        case 4: writeStringForm(out, *std::get_if<4>(this), quoteStrings, escapeStrings); break;
    }
}

std::string PropertyTreeScalar::dump() const
{
    switch (index()) {
        case 1: return *std::get_if<1>(this) ? "true" : "false";
        case 2: return std::to_string(*std::get_if<2>(this));
        case 3: {
            // The largest double needs 317 characters here: a sign, 309 digits, the point and 6
            // decimals.
            char buf[400];
            auto res = std::to_chars(buf, buf + sizeof(buf), *std::get_if<3>(this), std::chars_format::fixed, 6);
            return std::string(buf, res.ptr) + "f";
        }
        case 4: return "'" + *std::get_if<4>(this) + "'";
        default: return "null";
    }
}

void PropertyTree::dump(std::ostream& out, const DumpParams& params, int level) const
{
    switch (index()) {
        case 0:
            writeIndent(out, params, level);
            out << (params.m_debugForm ? "NULL" : "null");
            return;
        case 1: {
            writeIndent(out, params, level);
            const auto& scalar = *std::get_if<1>(this);
            if (params.m_debugForm)
                out << scalar.dump();
            else
                scalar.print(out, params.m_quoteStrings, params.m_escapeStrings);
            return;
        }
        case 2: {
            const auto&  list    = *std::get_if<2>(this);
            // A list made of leaves only goes on one line whatever its length; an empty one gives
            // []. m_maxInlineListSize matters only to the map around a list.
            const bool   oneLine = params.m_inlineLists && isInlineList(list);
            const size_t n       = list.size();
            writeIndent(out, params, level);
            out.put('[');
            if (!oneLine)
                out.put('\n');
            for (size_t i = 0; i < n; ++i) {
                list[i].dump(out, params, oneLine ? 0 : level + 1);
                if (i + 1 < n)
                    out << ", ";
                if (!oneLine)
                    out.put('\n');
            }
            if (!oneLine)
                writeIndent(out, params, level);
            out.put(']');
            return;
        }
        case 3: {
            const auto& map     = *std::get_if<3>(this);
            bool        oneLine = params.m_inlineMaps;
            // One nested map, or one list that is too long or holds containers, puts the whole map
            // on several lines.
            for (auto it = map.begin(); oneLine && it != map.end(); ++it) {
                const PropertyTree& v = it->second;
                if (isLeaf(v))
                    continue;
                const auto* list = std::get_if<2>(&v);
                oneLine = list && params.m_inlineLists && list->size() <= params.m_maxInlineListSize && isInlineList(*list);
            }
            writeIndent(out, params, level);
            out.put('{');
            if (!oneLine)
                out.put('\n');
            size_t i = 0;
            for (const auto& [key, value] : map) {
                // In a multi-line map a leaf follows its key, while a container starts on the next
                // line, two levels deeper. With width 4, the inner map of {"a": 1, "b": {"c": 2}}
                // is indented by 8 spaces and its key "b" by 4.
                const bool sameLine = oneLine || isLeaf(value);
                if (!oneLine)
                    writeIndent(out, params, level + 1);
                writeStringForm(out, key, params.m_quoteKeys, params.m_escapeStrings);
                out << ": ";
                if (!sameLine)
                    out.put('\n');
                value.dump(out, params, sameLine ? 0 : level + 2);
                if (++i < map.size())
                    out << ", ";
                if (!oneLine)
                    out.put('\n');
            }
            if (!oneLine)
                writeIndent(out, params, level);
            out.put('}');
            return;
        }
    }
}

void PropertyTree::printReadableJson(std::ostream& out, const PropertyTree& tree)
{
    tree.dump(out, DumpParams{}, 0);
    out.put('\n');
}

std::ostream& operator<<(std::ostream& out, const PropertyTree& tree)
{
    PropertyTree::DumpParams params;
    params.m_indentWidth   = 2;
    // Scalars now go through scalar.dump(), which ignores m_quoteStrings and m_escapeStrings, so
    // the latter affects only keys. A map prints as {a: 'x', b: 1.500000f}.
    params.m_debugForm     = true;
    params.m_quoteKeys     = false;
    params.m_quoteStrings  = false;
    params.m_escapeStrings = false;
    tree.dump(out, params, 0);
    out.put('\n');
    return out;
}

}
