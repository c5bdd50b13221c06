// Record links, link-keyed containers, key-value lists and resource amounts.

#include "Json/MapJsonFixture.hpp"

#include "Rules/AdventureHero.hpp"
#include "Values/ResourceAmount.hpp"

#include <map>
#include <set>
#include <stdexcept>
#include <vector>

using namespace Zarovia;
using namespace Zarovia::Testing;
using Zarovia::Core::ArtifactSlotType;

namespace {

using MapJsonLinksTest = MapJsonTest;

TEST_F(MapJsonLinksTest, Links)
{
    struct Row {
        PropertyTree       node;
        const LibraryUnit* unit;
        const char*        error;
    };
    // Ids are looked up exactly as given: case and a leading space count. A scalar that is not
    // text gives null without an error, while an empty node, a list or an object fails before any
    // lookup.
    const std::vector<Row> rows{
        {T("unit.pike"), &pike, ""},
        {T(""), nullptr, ""},
        {S(5), nullptr, ""},
        {S(true), nullptr, ""},
        {T("Unit.Pike"), nullptr, "Invalid object key 'Unit.Pike' in the link."},
        {T(" unit.pike"), nullptr, "Invalid object key ' unit.pike' in the link."},
        {PropertyTree(), nullptr, "Invalid variant access, scalar expected"},
        {L({}), nullptr, "Invalid variant access, scalar expected"},
        {M({}), nullptr, "Invalid variant access, scalar expected"},
    };
    for (const Row& row : rows) {
        // Starts at a record that no row expects, so that a null result proves the link was
        // overwritten and not merely left alone.
        const LibraryUnit* unit = &archer;
        EXPECT_EQ(errorOf([&] { MapJson::readLink(filling(), row.node, unit); }), row.error) << row.node;
        // Rows that fail are checked by their message alone; what the link holds after a failure
        // is not pinned down here.
        if (!*row.error)
            EXPECT_EQ(unit, row.unit) << row.node;
    }

    PropertyTree node;
    MapJson::writeLink(s_omitting, &pike, node);
    EXPECT_EQ(node, T("unit.pike"));
    // The record type is spelled out because it cannot be deduced from nullptr. Null becomes "",
    // the text that reads back as null.
    MapJson::writeLink<LibraryUnit>(s_omitting, nullptr, node);
    EXPECT_EQ(node, T(""));
}

TEST_F(MapJsonLinksTest, LinkContainers)
{
    // Lists keep order, repeats and nulls; sets collapse repeats and are written in id order.
    std::vector<const LibraryArtifact*> list{&axe};
    // The list starts with axe in it, and the result has exactly the four elements read: a list
    // read replaces the old content, unlike the map reads below.
    MapJson::readList(filling(), L({T("art.ring"), T("art.ring"), T(""), T("art.axe")}), list);
    EXPECT_EQ(list, (std::vector<const LibraryArtifact*>{&ring, &ring, nullptr, &axe}));
    PropertyTree node;
    MapJson::writeList(s_omitting, list, node);
    EXPECT_EQ(node, L({T("art.ring"), T("art.ring"), T(""), T("art.axe")}));

    std::set<const LibrarySpell*> book;
    MapJson::readSet(filling(), L({T("spell.haste"), T("spell.bolt"), T("spell.haste")}), book);
    EXPECT_EQ(book, (std::set<const LibrarySpell*>{&haste, &bolt}));
    // A set of pointers iterates by address, and haste is declared before bolt in the fixture. The
    // expected order, bolt first, therefore shows that the writer sorts by id, which keeps the
    // output independent of where records lie in memory.
    MapJson::writeSet(s_omitting, book, node);
    EXPECT_EQ(node, L({T("spell.bolt"), T("spell.haste")}));

    // A container node of the wrong kind leaves the member; a bad element fails.
    MapJson::readList(filling(), M({}), list);
    MapJson::readSet(filling(), T("spell.bolt"), book);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(book.size(), 2u);
    // An unknown id is an error, not a null element.
    EXPECT_EQ(errorOf([&] { MapJson::readSet(filling(), L({T("spell.nova")}), book); }),
        "Invalid object key 'spell.nova' in the link.");
    EXPECT_EQ(errorOf([&] { MapJson::readList(filling(), L({M({})}), list); }), "Invalid variant access, scalar expected");

    // Maps merge by key, with the empty key as null.
    std::map<const LibraryHero*, bool> heroes{{nullptr, true}};
    // The null entry is not named in the node and stays, and the number 1 converts to true.
    MapJson::readMap(filling(), M({{"hero.valeska", S(1)}}), heroes);
    EXPECT_EQ(heroes, (std::map<const LibraryHero*, bool>{{nullptr, true}, {&valeska, true}}));
    // The text "true" is not a number or a boolean and converts to false, so the null entry
    // changes from true to false.
    MapJson::readMap(filling(), M({{"", T("true")}}), heroes);
    EXPECT_FALSE(heroes.at(nullptr));
    EXPECT_EQ(errorOf([&] {
        MapJson::readMap(filling(), M({{"hero.valeska", M({})}}), heroes);
    }),
        "Invalid variant access, scalar expected");
    // The failed read above left valeska at true. The null entry comes first because its empty id
    // sorts before the others.
    MapJson::writeMap(s_omitting, heroes, node);
    EXPECT_EQ(node, M({{"", S(false)}, {"hero.valeska", S(true)}}));
}

TEST_F(MapJsonLinksTest, KeyValueLists)
{
    std::map<ArtifactSlotType, const LibraryArtifact*> worn;
    // Covers a repeated key and an unknown one: "sword" is given twice and the later axe replaces
    // the ring, while "wing" names no slot and becomes Invalid, here with a null artifact.
    MapJson::readKeyValueList(filling(),
        L({M({{"key", T("ring1")}, {"value", T("art.ring")}}), M({{"key", T("sword")}, {"value", T("art.ring")}}),
            M({{"key", T("sword")}, {"value", T("art.axe")}}), M({{"key", T("wing")}, {"value", T("")}})}),
        worn);
    EXPECT_EQ(worn,
        (std::map<ArtifactSlotType, const LibraryArtifact*>{
            {ArtifactSlotType::Sword, &axe}, {ArtifactSlotType::Ring1, &ring}, {ArtifactSlotType::Invalid, nullptr}}));
    PropertyTree node;
    // The unknown name is not kept: "wing" was stored as Invalid, which is written as an empty
    // key.
    MapJson::writeKeyValueList(s_omitting, worn, node);
    EXPECT_EQ(node,
        L({M({{"key", T("sword")}, {"value", T("art.axe")}}), M({{"key", T("ring1")}, {"value", T("art.ring")}}),
            M({{"key", T("")}, {"value", T("")}})}));

    // Keyed by record: written in id order.
    std::map<const LibraryArtifact*, int32_t> bag;
    // The ring comes first both in this input and in the database's registration order, so axe
    // first in the output can come from neither.
    MapJson::readKeyValueList(
        filling(), L({M({{"key", T("art.ring")}, {"value", S(2)}}), M({{"key", T("art.axe")}, {"value", S(1)}})}), bag);
    MapJson::writeKeyValueList(s_omitting, bag, node);
    EXPECT_EQ(node, L({M({{"key", T("art.axe")}, {"value", S(1)}}), M({{"key", T("art.ring")}, {"value", S(2)}})}));

    // Malformed elements fail with the codec's runtime error; the entries read before them stay.
    bag.clear();
    const char* missing = "Invalid key-value list element 1, \"key\" and \"value\" expected";
    // Element 0 is valid in both lists and element 1 lacks its value or its key; the index in the
    // message counts from zero.
    for (const PropertyTree& element : {M({{"value", S(1)}}), M({{"key", T("art.axe")}})}) {
        const PropertyTree list = L({M({{"key", T("art.ring")}, {"value", S(2)}}), element});
        EXPECT_THROW(MapJson::readKeyValueList(filling(), list, bag), std::runtime_error);
        EXPECT_EQ(errorOf([&] { MapJson::readKeyValueList(filling(), list, bag); }), missing);
    }
    // Four reads have failed by now, two for each list. Each stored element 0 under the same key,
    // art.ring, so one entry remains, and the axe without a value added none.
    EXPECT_EQ(bag.size(), 1u);
    // An element that is no object at all fails on the access itself, before "key" and "value" are
    // looked for.
    EXPECT_EQ(errorOf([&] { MapJson::readKeyValueList(filling(), L({S(1)}), bag); }), "Invalid variant access, map expected");
    EXPECT_EQ(errorOf([&] {
        MapJson::readKeyValueList(filling(), L({M({{"key", T("art.axe")}, {"value", L({})}})}), bag);
    }),
        "Invalid variant access, scalar expected");
}

TEST_F(MapJsonLinksTest, CompactResourceAmounts)
{
    using Amounts = Core::RecordMap<LibraryResource, int32_t>;
    struct Row {
        PropertyTree node;
        Amounts      amounts;
        const char*  error;
    };
    const char*            bad = "Invalid variant access, map expected";
    // A bare number is an amount of gold, so "500" gives gold 500, while a bare 0 or a scalar true
    // gives no entries. Spaces are trimmed, empty parts between commas are skipped and a repeated
    // resource keeps its last amount. Text that does not fit the compact form, "wood=0" included,
    // is treated as an ordinary struct node and fails because it is no object. "stone=2" does fit,
    // so it fails later, at the lookup. The object form does accept an amount of 0.
    const std::vector<Row> rows{
        {T(""), {}, ""},
        {T("0"), {}, ""},
        {S(0), {}, ""},
        {S(true), {}, ""},
        {T("500"), {{&gold, 500}}, ""},
        {T("wood=5,gold=-3,"), {{&wood, 5}, {&gold, -3}}, ""},
        {T(" wood = 5 , , ore=1"), {{&wood, 5}, {&ore, 1}}, ""},
        {T("wood=5,wood=7"), {{&wood, 7}}, ""},
        {T("wood="), {{&gold, 0}}, ""},
        {M({{"data", M({{"wood", S(0)}})}}), {{&wood, 0}}, ""},
        {M({}), {}, ""},
        {T("wood=0"), {}, bad},
        {T("wood=x"), {}, bad},
        {T("5,6"), {}, bad},
        {T("a=1=2"), {}, bad},
        {PropertyTree(), {}, bad},
        {L({}), {}, bad},
        {T("stone=2"), {}, "Invalid object key 'stone' in the link."},
    };
    for (const Row& row : rows) {
        // A new amount for every row, so that entries from one row cannot show up in the next.
        Core::ResourceAmount amount;
        EXPECT_EQ(errorOf([&] { MapJson::readStruct(filling(), row.node, amount); }), row.error) << row.node;
        if (!*row.error)
            EXPECT_EQ(amount.data, row.amounts) << row.node;
    }

    // Written in id order, each entry closed by a comma; entries of 0 are left out, so the text
    // always reads back, and an amount without other entries gives "", which reads as empty.
    struct Text {
        Amounts     amounts;
        const char* text;
    };
    for (const Text& row : std::vector<Text>{{{{&wood, 5}, {&ore, -3}, {&gold, 500}}, "gold=500,ore=-3,wood=5,"},
             {{{&wood, 5}, {&gold, 0}}, "wood=5,"}, {{{&gold, 0}}, ""}, {{}, ""}}) {
        const Core::ResourceAmount amount{row.amounts};
        EXPECT_EQ(amount.toCompactString(), row.text);
        Core::ResourceAmount back;
        MapJson::readStruct(filling(), T(row.text), back);
        // The text drops zero entries, so the comparison must too: wood 5 with gold 0 is written
        // as "wood=5," and reads back as wood 5 alone.
        Amounts nonZero;
        for (const auto& [resource, value] : row.amounts)
            if (value != 0)
                nonZero[resource] = value;
        EXPECT_EQ(back.data, nonZero) << row.text;
    }

    // As a member: left out when empty, else the compact text.
    Core::Reward reward;
    EXPECT_EQ(write(reward), M({}));
    // Whether the member is written depends on its entries, not on its text. One entry of gold 0
    // differs from the empty default, so the key appears although the compact text is "".
    reward.resources.data = {{&gold, 0}};
    EXPECT_EQ(write(reward), M({{"resources", T("")}}));
    reward.resources.data = {{&wood, 2}, {&gold, 1}};
    EXPECT_EQ(write(reward), M({{"resources", T("gold=1,wood=2,")}}));
    EXPECT_EQ(read<Core::Reward>(write(reward)), reward);
}

}
