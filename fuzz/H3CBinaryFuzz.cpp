// Legacy campaign header reader. The first input byte is the number of scenario map parts, the
// rest is the header part. A header that reads must write back its own bytes, read again as the
// same record, and its JSON document must give its code page and texts and those bytes too.

#include "Legacy/H3CCampaign.hpp"

#include "RecordStreamFuzz.hpp"
#include "JsonUtils.hpp"

#include <cstdio>
#include <cstdlib>
#include <vector>

using Zarovia::H3CCampaign;

namespace {

bool readCampaign(H3CCampaign& campaign, size_t scenarios, const std::vector<uint8_t>& bytes)
{
    campaign.m_scenarios.assign(scenarios, Zarovia::H3CScenario{});
    return ZrFuzz::readRecord(campaign, bytes);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t               scenarios = data[0];
    const std::vector<uint8_t> file(data + 1, data + size);
    H3CCampaign                campaign;
    if (!readCampaign(campaign, scenarios, file))
        return 0;

    const std::vector<uint8_t> written = ZrFuzz::writeReadRecord(campaign, "a header that reads writes");

    ZrFuzz::check(written == file, "a header writes back every byte");

    H3CCampaign again;
    ZrFuzz::check(readCampaign(again, scenarios, written), "written header reads");
    ZrFuzz::check(again == campaign, "written header reads the same record");
    ZrFuzz::check(ZrFuzz::writeRecord(again) == written, "written header writes back");

    Kestrum::PropertyTree tree;
    campaign.toJson(tree);
    H3CCampaign fromJson;
    fromJson.fromJson(Kestrum::readJsonFromBuffer(Kestrum::writeJsonToBuffer(tree, false)));
    ZrFuzz::check(fromJson.m_codePage == campaign.m_codePage, "JSON keeps the code page");
    const std::vector<Zarovia::LegacyText*> texts = campaign.texts(), read = fromJson.texts();
    ZrFuzz::check(texts.size() == read.size(), "JSON keeps the texts");
    for (size_t i = 0; i < texts.size(); ++i)
        ZrFuzz::check(*texts[i] == *read[i], "JSON keeps the texts");
    ZrFuzz::check(ZrFuzz::writeRecord(fromJson) == written, "JSON round trip");
    return 0;
}
