#pragma once

#include "ZRMapUtilExport.hpp"

#include "Legacy/LegacyText.hpp"

#include "ByteArrayHolder.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Kestrum {
class ByteOrderDataStream;
class PropertyTree;
}

namespace Zarovia {

struct ZRMAPUTIL_EXPORT H3CCutscene {
    uint8_t    m_enabled = 0; // the rest is stored only when non-zero
    uint8_t    m_video   = 0;
    uint8_t    m_music   = 0;
    LegacyText m_text;

    bool operator==(const H3CCutscene&) const = default;
};

struct ZRMAPUTIL_EXPORT H3CScenario {
    // Set while reading; not stored.
    uint32_t m_version       = 0;
    uint32_t m_scenarioCount = 0;
    uint32_t m_index         = 0;

    LegacyText           m_filename;
    uint32_t             m_packedMapSize = 0;
    std::vector<uint8_t> m_preconditions; // one 0/1 entry per scenario, packed bits on disk
    // The bits of the last precondition byte past the last scenario, at their places, kept as read.
    uint8_t     m_unusedPreconditionBits = 0;
    uint8_t     m_regionColor            = 0;
    uint8_t     m_difficulty             = 0;
    LegacyText  m_regionText;
    H3CCutscene m_prolog;
    H3CCutscene m_epilog;
    // Version 10 and later: two more cutscenes after the prolog and after the epilog.
    std::array<H3CCutscene, 2> m_prologExtra;
    std::array<H3CCutscene, 2> m_epilogExtra;
    // The block after the cutscenes, kept as read; its meaning is not known.
    std::vector<uint8_t> m_trailingBlock;

    Kestrum::ByteArrayHolder m_mapData; // the scenario's map part, shared

    // A slot of the campaign's region layout that holds a map; an empty slot has neither a file
    // name nor a packed size, and no map part in the file.
    bool hasMap() const { return !m_filename.empty() || m_packedMapSize != 0; }

    // The header fields; the map part is not compared.
    bool operator==(const H3CScenario& other) const;
};

// A legacy campaign header with its scenario headers. The scenario maps stay opaque buffers.
// The header holds one scenario header per slot of the campaign's layout, empty slots included;
// their number is not stored, so the reader takes every scenario header up to the end.
struct ZRMAPUTIL_EXPORT H3CCampaign {
    uint32_t m_version = 0;
    // Version 10 and later.
    uint32_t m_unknown1 = 0;
    uint32_t m_unknown2 = 0;
    uint8_t  m_unknown3 = 0;
    uint32_t m_unknown4 = 0;

    uint8_t    m_campId = 0;
    LegacyText m_name;
    LegacyText m_description;
    uint8_t    m_musicId                   = 0;
    uint8_t    m_difficultyChoosenByPlayer = 0; // stored from version 5

    std::vector<H3CScenario> m_scenarios;
    // Bytes after the last scenario header that read as none, kept as read.
    std::vector<uint8_t> m_trailingData;

    // The code page of the header's texts in the binary form, found with the scenario maps' texts.
    CodePage m_codePage = CodePage::Windows1252;

    // Reads the header part. The caller sizes the scenarios one per map part; afterwards they are
    // one per slot, and the map parts go to the slots that hold a map, in order. A header whose
    // slots do not hold as many maps as there are parts is refused. The texts are decoded with
    // `codePage`, or with the code page guessed from them and the texts of the scenario maps.
    CodePageGuess readBinary(Kestrum::ByteOrderDataStream& stream, std::optional<CodePage> codePage = std::nullopt);
    void          writeBinary(Kestrum::ByteOrderDataStream& stream) const;

    // The header's texts, and the key of one of them.
    std::vector<LegacyText*> texts();
    std::string              textKey(const LegacyText* text) const;

    void toJson(Kestrum::PropertyTree& data) const;
    // Replaces the whole record; the scenarios get new, empty map parts.
    void fromJson(const Kestrum::PropertyTree& data);

    bool operator==(const H3CCampaign&) const = default;

private:
    // writeBinary's records; a text error names no key yet.
    void writeRecords(Kestrum::ByteOrderDataStream& stream) const;
};

}
