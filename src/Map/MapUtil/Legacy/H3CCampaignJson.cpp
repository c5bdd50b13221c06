/*
 * Converts a campaign record to a property tree and back through tables that pair a key with a
 * member; the same tables are walked to list the record's texts and to name one of them. The
 * campaign's table leads to the scenario table, and that one to the cutscene table. Writing drops
 * default values unless a field is marked to be written always. Reading resets the record, fills
 * it from the tree and then settles its texts and code page. A member without a table entry stays
 * out of the document.
 */
#include "Legacy/H3CCampaign.hpp"
#include "Legacy/TextReading.hpp"

#include "PropertyTree.hpp"
#include "Json/MapJsonEngine.hpp"

// The version-10 fields, extra cutscenes, trailing blocks and the bytes after the last scenario
// are left out when they are default, so a document of an older campaign holds only the common keys.
template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::H3CCutscene> {
    using T = Zarovia::H3CCutscene;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        return std::tuple{
            Field{"enabled", &T::m_enabled},
            Field{"video", &T::m_video},
            Field{"music", &T::m_music},
            Field{"text", &T::m_text},
        };
    }
};

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::H3CScenario> {
    using T = Zarovia::H3CScenario;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // m_version, m_scenarioCount, m_index and m_mapData have no entry here, so a trip through
        // JSON does not carry them.
        return std::tuple{
            Field{"filename", &T::m_filename},
            Field{"packedMapSize", &T::m_packedMapSize},
            Field{"preconditions", &T::m_preconditions},
            Field{"unusedPreconditionBits", &T::m_unusedPreconditionBits},
            Field{"regionColor", &T::m_regionColor},
            Field{"difficulty", &T::m_difficulty},
            Field{"regionText", &T::m_regionText},
            Field{"prolog", &T::m_prolog, FieldAlwaysWrite},
            Field{"prologExtra", &T::m_prologExtra},
            Field{"epilog", &T::m_epilog, FieldAlwaysWrite},
            Field{"epilogExtra", &T::m_epilogExtra},
            Field{"trailingBlock", &T::m_trailingBlock},
        };
    }
};

namespace {

// "scenarios" must be a list of maps.
void readScenarios(const Kestrum::Reflection::PropertyTreeReader& reader, const Kestrum::PropertyTree& node,
    std::vector<Zarovia::H3CScenario>& value)
{
    (void)node.getList();
    // The result of getList is dropped, as the call serves only as the check that the node is a
    // list; the elements are filled here.
    reader.readList(node, value);
}

}

template<>
struct Kestrum::Reflection::MetaInfo<Zarovia::H3CCampaign> {
    using T = Zarovia::H3CCampaign;
    template<class Self = T>
    static constexpr auto fields()
    {
        using T = Self;
        // The code page is written even when it is the default Windows1252, so the document names
        // it in that case too.
        return std::tuple{
            Field{"version", &T::m_version},
            Field{"unknown1", &T::m_unknown1},
            Field{"unknown2", &T::m_unknown2},
            Field{"unknown3", &T::m_unknown3},
            Field{"unknown4", &T::m_unknown4},
            Field{"campId", &T::m_campId},
            Field{"name", &T::m_name},
            Field{"description", &T::m_description},
            Field{"musicId", &T::m_musicId},
            Field{"difficultyChoosenByPlayer", &T::m_difficultyChoosenByPlayer},
            Field{"scenarios", &T::m_scenarios, FieldAlwaysWrite | FieldRequired}.withCodec(readScenarios, nullptr),
            Field{"trailingData", &T::m_trailingData},
            Field{"codePage", &T::m_codePage, FieldAlwaysWrite},
        };
    }
};

namespace Zarovia {

namespace {

constexpr Kestrum::Reflection::PropertyTreeWriter s_campaignWriter{.resetTarget = true, .omitDefaults = true};
constexpr Kestrum::Reflection::PropertyTreeReader s_campaignReader{.fillDefaults = true};

}

void H3CCampaign::toJson(Kestrum::PropertyTree& data) const
{
    s_campaignWriter.writeStruct(*this, data);
}

void H3CCampaign::fromJson(const Kestrum::PropertyTree& data)
{
    *this = H3CCampaign();
    s_campaignReader.readStruct(data, *this);
    // The texts are gathered only after the read, because texts() returns pointers into
    // m_scenarios, which the read fills. The code page found here replaces the one the read has
    // put into m_codePage.
    m_codePage = decodeRawJsonTexts(texts(), recordedCodePage(data)).codePage;
}

std::string H3CCampaign::textKey(const LegacyText* text) const
{
    std::string key;
    // A text that is not found in this record gets the plain key "text".
    return Kestrum::Reflection::findMemberKey<LegacyText>(*this, text, key) ? key : std::string("text");
}

// The pointers lead into this record and its scenario vector, so resizing m_scenarios can leave
// them dangling.
std::vector<LegacyText*> H3CCampaign::texts()
{
    std::vector<LegacyText*> found;
    auto                     add = [&found](LegacyText& text) { found.push_back(&text); };
    Kestrum::Reflection::forEachMember<LegacyText>(*this, add);
    return found;
}

}
