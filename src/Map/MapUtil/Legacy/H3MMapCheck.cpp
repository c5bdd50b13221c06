/*
 * Proves that a map in memory can be written in its own format, and throws at the first mismatch
 * with the JSON key of the value at fault. checkFeatures settles the feature set and the format
 * number first, since the later length checks take their counts from them. It then goes through
 * the header lists, the tiles, the defs, the objects, the events and the trailer. Object bodies
 * are not measured field by field: each one is written to a buffer, read into a new object and
 * written again, and the two results are compared.
 */
#include "Legacy/H3MMap.hpp"
#include "Legacy/TextReading.hpp"

#include "Legacy/H3MMapObjects.hpp"
#include "Legacy/H3MObjectStream.hpp"
#include "Legacy/H3MObjectStreamDetail.hpp"

#include "Model/ZRMap.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Zarovia {

namespace {

// Gives the key of one list entry: indexed("players", 3) is "players[3]", to which callers append
// the member name.
std::string indexed(const std::string& key, size_t index)
{
    return key + "[" + std::to_string(index) + "]";
}

// Never returns, so callers need no return or break after it; the default case of the format
// switch relies on that.
[[noreturn]] void fail(const std::string& key, const std::string& what)
{
    throw std::runtime_error("Key '" + key + "': " + what);
}

// The comparison is made in signed 64 bits, so a negative expected count matches no list instead
// of wrapping to a huge one.
void requireLength(const std::string& key, size_t length, int64_t expected)
{
    if (static_cast<int64_t>(length) != expected)
        fail(key, std::to_string(length) + " entries, the map's format needs " + std::to_string(expected));
}

// A list whose count the layout stores takes any length the 4-byte count holds; the others need the
// format's count.
void requireCount(const std::string& key, size_t length, int64_t expected, bool stored)
{
    if (!stored)
        requireLength(key, length, expected);
    else if (length > 0xFFFFFFFFu)
        fail(key, std::to_string(length) + " entries, at most 4294967295 are stored");
}

// The body written over a stream with the map's features must read back into a new object of
// the def's class and write the same bytes again.
void checkBody(const H3MObject& object, size_t index, const H3MObjectDef& def, const MapFormatFeatures& features,
    CodePage codePage, const std::string& key, const H3MMap::TextKeyOf& keyOf)
{
    Kestrum::ByteArrayHolder     written;
    Kestrum::ByteOrderBuffer     writtenBuffer(written);
    Kestrum::ByteOrderDataStream writer(writtenBuffer);
    // The reader and the rewriter below get this same context, so all three streams work with one
    // feature set and one code page. With another feature set the id widths and optional fields
    // would differ, and so would the bytes.
    H3MStreamContext             context{&features, nullptr, codePage};
    writer.setUserData(&context);
    try {
        // m_impl is used without a null test; checkFeatures calls this only for objects that have
        // a body.
        object.m_impl->writeBinary(writer);
    } catch (const LegacyTextError& e) {
        // The exception carries the text that could not be written. A given keyOf turns it into a
        // key, otherwise the object itself is searched, and when neither finds one the key of the
        // whole body is used.
        const std::string textKey = keyOf ? keyOf(e.m_text) : objectTextKey(object, index, e.m_text);
        fail(textKey.empty() ? key : textKey, e.what());
    } catch (const std::exception& e) {
        fail(key, e.what());
    }
    const auto& bytes = written.ref();

    // The new object takes its class from the def and not from the object's own type, so a body
    // that belongs to another class can show up as a failed read or as different bytes.
    auto                     again = createMapObject(static_cast<int>(def.m_id), static_cast<int>(def.m_subid));
    Kestrum::ByteArrayHolder input;
    input.ref() = bytes;
    Kestrum::ByteOrderBuffer     inputBuffer(input, false);
    Kestrum::ByteOrderDataStream reader(inputBuffer);
    reader.setUserData(writer.getUserData());
    Kestrum::ByteArrayHolder     rewritten;
    Kestrum::ByteOrderBuffer     rewrittenBuffer(rewritten);
    Kestrum::ByteOrderDataStream rewriter(rewrittenBuffer);
    rewriter.setUserData(writer.getUserData());
    try {
        again->readBinary(reader);
        std::vector<LegacyText*> texts;
        again->collectTexts(texts);
        // The texts just read are decoded before the second write, with the same code page that
        // the context gives to both writes.
        decodeLegacyTexts(texts, codePage);
        again->writeBinary(rewriter);
    } catch (const std::exception& e) {
        fail(key, std::string("the written body does not read back: ") + e.what());
    }
    // A town with 10 entries in m_possibleSpells writes 10 bytes, but its reader takes 9, so each
    // field behind them is read one byte too early. That ends in a failed read above, or here in a
    // wrong end offset or different bytes.
    if (inputBuffer.readOffset() != static_cast<int64_t>(bytes.size()) || rewritten.ref() != bytes)
        fail(key, "the written body does not read back the same; a list length does not fit the map's format");
}

}

// A wrong value gives std::runtime_error, but an object's defnum beyond the defs gives
// std::out_of_range, as in fromJson. keyOf may be empty; it only serves to name a text that cannot
// be written.
void H3MMap::checkFeatures(const TextKeyOf& keyOf) const
{
    const uint32_t format = static_cast<uint32_t>(m_format);
    // A set left over from another format or ver1 would give wrong counts to the checks below, so
    // it is compared with a newly built one. The null test has to come first, as the set is
    // dereferenced right after it.
    if (!m_features || *m_features != MapFormatFeatures(m_format, static_cast<int>(m_hotaVer.m_ver1)))
        fail("format",
            "the feature set does not belong to format " + std::to_string(format) + " and hotaVer.ver1 "
                + std::to_string(m_hotaVer.m_ver1));
    switch (format) {
        case 14:
        case 21:
        case 28:
        case 29:
        case 30:
        case 31:
        case 32:
        case 51:
        case 240: break;
        // Shown as a signed number, so a format of 0xFFFFFFFF appears as -1.
        default: fail("format", "Invalid map format:" + std::to_string(static_cast<int32_t>(format)));
    }
    if (const std::string unsupported = MapFormatFeatures::unsupportedHotaVersion(m_format, m_hotaVer.m_ver1);
        !unsupported.empty())
        fail("hotaVer.ver1", unsupported);
    const MapFormatFeatures& f = *m_features;

    // Below ver1 5 the difficulties are not checked and may have any length.
    if (MapFormatFeatures::hasHotaVersion(m_format) && m_hotaVer.m_ver1 >= 5)
        requireLength("hotaVer.allowedDifficulties", m_hotaVer.m_allowedDifficulties.size(), 5);

    requireLength("players", m_players.size(), f.m_playersCount);
    for (size_t i = 0; i < m_players.size(); ++i)
        requireLength(
            indexed("players", i) + ".allowedFactionsBitmask", m_players[i].m_allowedFactionsBitmask.size(), f.m_factionsCount);

    requireCount("allowedHeroes", m_allowedHeroes.size(), f.m_heroesCount, f.m_allowedHeroesSized);
    if (f.m_disposedHeroes) {
        // 255 is the largest count that fits in one byte.
        if (m_disposedHeroes.size() > 255)
            fail("disposedHeroes", std::to_string(m_disposedHeroes.size()) + " entries, at most 255 are stored");
        for (size_t i = 0; i < m_disposedHeroes.size(); ++i)
            requireLength(indexed("disposedHeroes", i) + ".players", m_disposedHeroes[i].m_players.size(), f.m_playersCount);
    }
    if (f.m_allowedArtifacts)
        requireCount("allowedArtifacts", m_allowedArtifacts.size(), f.m_artifactsCount, f.m_allowedArtifactsSized);
    if (f.m_allowedSpells)
        requireLength("allowedSpells", m_allowedSpells.size(), f.m_spellsCount);
    if (f.m_allowedSecSkills)
        requireLength("allowedSecSkills", m_allowedSecSkills.size(), f.m_secondarySkillsCount);

    if (f.m_customHeroData) {
        requireCount("customHeroData", m_customHeroData.size(), f.m_heroesCount, f.m_customHeroDataSized);
        for (size_t i = 0; i < m_customHeroData.size(); ++i) {
            const H3MCustomHeroData& hero = m_customHeroData[i];
            const std::string        key  = indexed("customHeroData", i);
            // The lists of a disabled hero are not looked at. For an enabled one, a list counts
            // only if its own flag is set and, for spells and primary skills, if the format has
            // them.
            if (!hero.m_enabled)
                continue;
            if (hero.m_artSet.m_hasArts)
                requireLength(key + ".artSet.mainSlots", hero.m_artSet.m_mainSlots.size(), H3MArtSet::s_mainSlotsCount);
            if (hero.m_spellSet.m_hasCustomSpells && f.m_heroSpellBits)
                requireLength(key + ".spellSet.spells", hero.m_spellSet.m_spells.size(), f.m_spellsCount);
            if (hero.m_primSkillSet.m_hasCustomPrimSkills && f.m_heroPrimarySkills)
                requireLength(key + ".primSkillSet.primSkills", hero.m_primSkillSet.m_primSkills.size(), f.m_primarySkillsCount);
        }
    }
    // This list runs parallel to customHeroData: if that one stores its own count and has 200
    // entries, 200 are needed here too. Otherwise the format's number of heroes applies.
    if (f.m_customHeroDataExt)
        requireLength("customHeroDataExt", m_customHeroDataExt.size(),
            f.m_customHeroDataSized ? static_cast<int64_t>(m_customHeroData.size()) : f.m_heroesCount);

    if (m_tiles.m_size <= 0 || m_tiles.m_size > 252)
        fail("tiles.size", "Invalid map size:" + std::to_string(m_tiles.m_size));
    const int64_t side = m_tiles.m_size;
    // The size was limited to 1 to 252 just before, so the largest map, with an underground, needs
    // 2 * 252 * 252 = 127008 tiles.
    requireLength("tiles.tiles", m_tiles.m_tiles.size(), (m_tiles.m_hasUnderground ? 2 : 1) * side * side);

    for (size_t i = 0; i < m_objectDefs.size(); ++i) {
        const H3MObjectDef& def = m_objectDefs[i];
        const std::string   key = indexed("objectDefs", i);
        requireLength(key + ".blockMask", def.m_blockMask.size(), 48);
        requireLength(key + ".visitMask", def.m_visitMask.size(), 48);
        requireLength(key + ".terrainsHard", def.m_terrainsHard.size(), f.m_terrainTypesCount);
        requireLength(key + ".terrainsSoft", def.m_terrainsSoft.size(), f.m_terrainTypesCount);
        for (const auto& [name, bits] : {std::pair{".terrainsHardUnusedBits", def.m_terrainsHardUnusedBits},
                 std::pair{".terrainsSoftUnusedBits", def.m_terrainsSoftUnusedBits}}) {
            // The unused bits share a byte with the last terrain flags and must not overlap them.
            // The size of the hard list serves for both values, because both lists were just
            // checked against the same count.
            if ((bits & ~Detail::spareBitsMask(def.m_terrainsHard.size())) != 0)
                fail(key + name,
                    std::to_string(bits) + " takes bits of the " + std::to_string(f.m_terrainTypesCount) + " terrain flags");
        }
    }

    for (size_t i = 0; i < m_objects.size(); ++i) {
        const H3MObject&  object = m_objects[i];
        const std::string key    = indexed("objects", i);
        // This has to come before checkBody, whose call indexes the defs with the same number. An
        // object without a body passes here, while toJson throws on it.
        if (object.m_defnum >= m_objectDefs.size())
            throw std::out_of_range("Key '" + key + ".defnum': def " + std::to_string(object.m_defnum) + " of "
                + std::to_string(m_objectDefs.size()));
        if (object.m_impl)
            checkBody(object, i, m_objectDefs[object.m_defnum], f, m_codePage, key + ".impl", keyOf);
    }

    for (size_t i = 0; i < m_globalEvents.size(); ++i) {
        const H3MGlobalEvent& event = m_globalEvents[i];
        const std::string     key   = indexed("globalEvents", i);
        requireLength(key + ".resourceSet.resourceAmount", event.m_resourceSet.m_resourceAmount.size(), f.m_resourcesCount);
        requireLength(key + ".players", event.m_players.size(), f.m_playersCount);
    }
    if (m_missingTrailerBytes < 0 || m_missingTrailerBytes > 124)
        fail("missingTrailerBytes", std::to_string(m_missingTrailerBytes) + ", the trailer has 124 bytes");
    // An empty trailer passes with any permitted missing count. Otherwise the two must add up to
    // 124: with 24 bytes missing, the trailer has 100.
    if (!m_trailer.empty())
        requireLength("trailer", m_trailer.size(), 124 - m_missingTrailerBytes);
}

}
