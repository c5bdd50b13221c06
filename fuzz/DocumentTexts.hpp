#pragma once

// The texts of our JSON documents for their fuzz targets: a document whose strings are all UTF-8 is
// of this version, and its first read changes none of its texts.

#include "Legacy/LegacyText.hpp"
#include "PropertyTree.hpp"

#include "FuzzSupport.hpp"

#include <set>
#include <string>
#include <variant>

namespace ZrFuzz {

// The strings of a document beyond ASCII.
inline void collectNonAscii(const Kestrum::PropertyTree& node, std::multiset<std::string>& strings)
{
    if (node.isScalar()) {
        const auto* text = std::get_if<std::string>(static_cast<const Kestrum::PropertyTreeScalar::Base*>(&node.getScalar()));
        if (text && !Zarovia::isAsciiText(*text))
            strings.insert(*text);
    } else if (node.isList()) {
        for (const Kestrum::PropertyTree& child : node.getList())
            collectNonAscii(child, strings);
    } else if (node.isMap()) {
        for (const auto& entry : node.getMap())
            collectNonAscii(entry.second, strings);
    }
}

// The texts of a document as it was given, to hold what was read of it against: empty for a
// document with a string that is not UTF-8, which an earlier version may have written.
class GivenTexts {
public:
    explicit GivenTexts(const Kestrum::PropertyTree& document)
    {
        collectNonAscii(document, m_strings);
        for (const std::string& text : m_strings)
            m_utf8 = m_utf8 && Zarovia::isUtf8Text(text);
    }

    // A text beyond ASCII that was read from a UTF-8 document must be one of its strings as given.
    void checkKept(const std::string& text) const
    {
        if (m_utf8 && !Zarovia::isAsciiText(text) && !m_strings.contains(text))
            check(false, "a UTF-8 document's text changed on its first read");
    }

private:
    std::multiset<std::string> m_strings;
    bool                       m_utf8 = true;
};

}
