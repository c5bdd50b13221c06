// Legacy saved-game header reader. A header that reads must write back, read again and write the
// same bytes, and its JSON document must give its code page, its texts and those bytes too.

#include "Legacy/H3SVGSaveGame.hpp"

#include "RecordStreamFuzz.hpp"
#include "JsonUtils.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

using Zarovia::H3SVGSaveGame;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> file(data, data + size);
    H3SVGSaveGame              save;
    if (!ZrFuzz::readRecord(save, file))
        return 0;

    const std::vector<uint8_t> written = ZrFuzz::writeReadRecord(save, "a header that reads writes");
    ZrFuzz::check(written.size() <= file.size(), "written size");

    H3SVGSaveGame again;
    ZrFuzz::check(ZrFuzz::readRecord(again, written), "written header reads");
    ZrFuzz::check(again == save, "written header reads the same record");
    ZrFuzz::check(ZrFuzz::writeRecord(again) == written, "written header writes back");

    // JSON keeps the flag as a boolean, so only a 0 or 1 byte gives the same bytes back.
    if (save.m_anyPlayers > 1)
        return 0;
    Kestrum::PropertyTree tree;
    save.toJson(tree);
    H3SVGSaveGame fromJson;
    fromJson.fromJson(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(tree, false)));
    ZrFuzz::check(
        fromJson.m_codePage == save.m_codePage && fromJson.m_mapName == save.m_mapName && fromJson.m_mapDescr == save.m_mapDescr,
        "JSON keeps the code page and the texts");
    ZrFuzz::check(ZrFuzz::writeRecord(fromJson) == written, "JSON round trip");
    return 0;
}
