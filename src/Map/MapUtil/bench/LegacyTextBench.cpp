#include "Legacy/H3MMap.hpp"
#include "Legacy/TextReading.hpp"
#include "LegacyMapBytes.hpp"
#include "RealMapTexts.hpp"

#include "ByteOrderStream.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A map whose texts are most of its bytes: about 40 kB of rumours and timed events in Russian
// (Windows-1251), Chinese (GB18030) or English (ASCII), read with its code page found and with it
// named, and written back.
//
// Figures on a shared virtual machine, where wall times wander by a third from run to run: the
// instructions of one call in the steady state (callgrind, the one-time tables left out), code page
// found / named.
//   text-heavy map, read + JSON text: English 1.99 M / 1.98 M (1.01), Windows-1251 3.22 M / 3.05 M
//     (1.06), GB18030 7.64 M / 7.37 M (1.04); the read alone 0.77 / 0.76 (1.01), 1.91 / 1.63
//     (1.17: the sample's scores, about 0.2 M), 6.26 / 5.93 (1.06)
//   1 MB description: English with "´" 21.3 M / 20.7 M (1.03), Russian 32.3 M / 32.5 M (1.00)
//   4 MB description: English 65.5 M / 66.0 M (0.99), Russian 106 M / 108 M (0.99)
//   120,000 rumours: English 173 M / 173 M (1.00), Russian 309 M / 284 M (1.09), Chinese 619 M /
//     600 M (1.03)
// The raw document reads back in 3.3 to 3.9 ns a character (54 to 56 instructions) from n = 50,000
// to 800,000.
// The real maps' texts: 511 maps, every one in its code page or one that reads it the same, 7 of
// them unsure.
namespace Zarovia {
namespace TextBench {

enum Language
{
    English,
    Russian,
    Chinese
};

const char* const s_english[] = {
    "The old mage keeps his tower on the hill; nobody has seen him come down for years.",
    "Beware the bridge at night: the trolls take a toll in gold, and sometimes in blood.",
    "A caravan of dwarves lost its way in the marsh. Whoever finds it will be rewarded.",
    "Rumour has it that the dragon of the north sleeps on a hoard of ten thousand coins.",
};
const char* const s_russian[] = {
    "Старый маг живёт в башне на холме; никто не видел, чтобы он спускался вниз уже много лет.",
    "Берегитесь моста ночью: тролли берут плату золотом, а иногда и кровью.",
    "Караван гномов сбился с пути в болотах. Тот, кто его найдёт, получит награду.",
    "Говорят, что дракон севера спит на груде из десяти тысяч золотых монет.",
};
const char* const s_chinese[] = {
    "老法师住在山上的塔里，多年来没有人见过他下山。",
    "夜里当心那座桥：巨魔会收取过路费，有时要金子，有时要血。",
    "一支矮人商队在沼泽中迷了路。找到它的人将得到奖赏。",
    "传说北方的巨龙睡在一万枚金币堆成的宝藏上。",
};

CodePage codePageOf(Language language)
{
    return language == Russian ? CodePage::Windows1251 : language == Chinese ? CodePage::GB18030 : CodePage::Windows1252;
}

std::string sentence(Language language, size_t index)
{
    const char* const* pool = language == Russian ? s_russian : language == Chinese ? s_chinese : s_english;
    return pool[index % 4];
}

H3MMap makeTextMap(Language language)
{
    H3MMap map;
    map.m_format = MapFormat::SOD;
    map.updateFeatures();
    map.prepareArrays();
    const MapFormatFeatures& features = *map.m_features;
    for (auto& player : map.m_players)
        player.m_allowedFactionsBitmask.resize(static_cast<size_t>(features.m_factionsCount), 1);
    map.m_tiles.m_size = 36;
    map.m_tiles.m_tiles.resize(36 * 36);
    map.m_mapName  = sentence(language, 0).substr(0, 12);
    map.m_mapDescr = sentence(language, 1) + " " + sentence(language, 2);

    // About 40 kB of legacy bytes in all.
    size_t bytes = 0;
    for (size_t i = 0; bytes < 40000; ++i) {
        H3MRumor rumor;
        rumor.m_name = "Rumour " + std::to_string(i);
        rumor.m_text = sentence(language, i) + " " + sentence(language, i + 1);
        bytes += encodeLegacyText(rumor.m_text, codePageOf(language)).size();
        map.m_rumors.push_back(rumor);
        if (i % 4 == 0) {
            H3MGlobalEvent event;
            event.prepareArrays(features);
            event.m_name    = "Event " + std::to_string(i);
            event.m_message = sentence(language, i + 2);
            bytes += encodeLegacyText(event.m_message, codePageOf(language)).size();
            map.m_globalEvents.push_back(event);
        }
    }
    map.m_codePage = codePageOf(language);
    return map;
}

const std::vector<uint8_t>& textMapBytes(Language language)
{
    static const std::vector<uint8_t> s_bytes[] = {Testing::legacyMapBytes(makeTextMap(English)),
        Testing::legacyMapBytes(makeTextMap(Russian)), Testing::legacyMapBytes(makeTextMap(Chinese))};
    return s_bytes[language];
}

H3MMap readTextMap(const std::vector<uint8_t>& bytes, std::optional<CodePage> codePage)
{
    Kestrum::ByteArrayHolder holder;
    holder.ref() = bytes;
    Kestrum::ByteOrderBuffer     buffer(holder, false);
    Kestrum::ByteOrderDataStream stream(buffer);
    H3MMap                       map;
    map.readBinary(stream, codePage);
    return map;
}

// Args: the language (0 English, 1 Russian, 2 Chinese), and 1 when the code page is named.
// Each iteration reads the map, with its code page found or named, and gives it to `use`.
template<class Use>
void readEach(benchmark::State& state, const std::vector<uint8_t>& bytes, Use use)
{
    const auto language = static_cast<Language>(state.range(0));
    const auto named    = state.range(1) ? std::optional<CodePage>(codePageOf(language)) : std::nullopt;
    for (auto _ : state) {
        H3MMap map = readTextMap(bytes, named);
        if (map.m_codePage != codePageOf(language)) {
            state.SkipWithError("the map was read in another code page");
            break;
        }
        use(map);
    }
    state.counters["kB"] = static_cast<double>(bytes.size()) / 1e3;
}

void BM_TextMapReadBinary(benchmark::State& state)
{
    readEach(state, textMapBytes(static_cast<Language>(state.range(0))),
        [](const H3MMap& map) { benchmark::DoNotOptimize(map.m_rumors.data()); });
}
BENCHMARK(BM_TextMapReadBinary)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"language", "named"})->Unit(benchmark::kMicrosecond);

// Read, then written as the JSON text, as h3m -> JSON does.
void BM_TextMapToJson(benchmark::State& state)
{
    readEach(state, textMapBytes(static_cast<Language>(state.range(0))),
        [](const H3MMap& map) { benchmark::DoNotOptimize(map.toJsonText()); });
}
BENCHMARK(BM_TextMapToJson)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"language", "named"})->Unit(benchmark::kMicrosecond);

void BM_TextMapWriteBinary(benchmark::State& state)
{
    const auto   language = static_cast<Language>(state.range(0));
    const H3MMap map      = readTextMap(textMapBytes(language), codePageOf(language));
    for (auto _ : state)
        benchmark::DoNotOptimize(Testing::legacyMapBytes(map));
}
BENCHMARK(BM_TextMapWriteBinary)->Arg(0)->Arg(1)->Arg(2)->ArgName("language")->Unit(benchmark::kMicrosecond);

// A map whose description alone is 1 MB or 4 MB: English with an apostrophe set as the acute accent
// now and then ("don´t"), or Russian; h3m -> JSON with the code page found and named.
std::vector<uint8_t> hugeTextMapBytes(Language language, size_t megabytes)
{
    H3MMap      map = makeTextMap(language);
    std::string description;
    // Russian takes two bytes of UTF-8 a letter.
    const size_t size = megabytes * (language == Russian ? 1800000u : 1000000u);
    for (size_t i = 0; description.size() < size; ++i) {
        description += sentence(language, i);
        description += language == English ? " Don´t wait. " : " ";
    }
    map.m_mapDescr = description;
    return Testing::legacyMapBytes(map);
}

// Args: the language (0 English, 1 Russian), 1 when the code page is named, and the megabytes.
void BM_HugeTextMapToJson(benchmark::State& state)
{
    static std::map<std::pair<int64_t, int64_t>, std::vector<uint8_t>> s_bytes;
    std::vector<uint8_t>&                                              bytes = s_bytes[{state.range(0), state.range(2)}];
    if (bytes.empty())
        bytes = hugeTextMapBytes(static_cast<Language>(state.range(0)), static_cast<size_t>(state.range(2)));
    readEach(state, bytes, [](const H3MMap& map) { benchmark::DoNotOptimize(map.toJsonText()); });
}
BENCHMARK(BM_HugeTextMapToJson)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 4}})
    ->ArgNames({"language", "named", "MB"})
    ->Unit(benchmark::kMillisecond);

// A map of 120,000 short texts (rumours of a few words), h3m -> JSON with the code page found and
// named: the sample settles after a few of them, and every one is checked.
const std::vector<uint8_t>& manyTextsMapBytes(Language language)
{
    const auto make = [](Language language) {
        H3MMap map = makeTextMap(language);
        map.m_rumors.clear();
        map.m_globalEvents.clear();
        for (size_t i = 0; i < 120000; ++i) {
            H3MRumor rumor;
            rumor.m_name = "R" + std::to_string(i);
            rumor.m_text = sentence(language, i).substr(0, language == English ? 24 : 36) + " " + std::to_string(i);
            map.m_rumors.push_back(rumor);
        }
        return Testing::legacyMapBytes(map);
    };
    static const std::vector<uint8_t> s_bytes[] = {make(English), make(Russian), make(Chinese)};
    return s_bytes[language];
}

void BM_ManyTextsMapToJson(benchmark::State& state)
{
    readEach(state, manyTextsMapBytes(static_cast<Language>(state.range(0))),
        [](const H3MMap& map) { benchmark::DoNotOptimize(map.toJsonText()); });
}
BENCHMARK(BM_ManyTextsMapToJson)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"language", "named"})
    ->Unit(benchmark::kMillisecond);

// A document of an earlier version without "codePage" that holds one raw text ("Stra\xdfe") and a
// UTF-8 one of n characters ("Straße" and n - 6 times "¤"): whether the UTF-8 text is raw too is
// read on a part of it as long as the sample, so the cost does not grow with n beyond reading it
// once. Arg: n.
void BM_RawDocumentReadBack(benchmark::State& state)
{
    const auto  n    = static_cast<size_t>(state.range(0));
    std::string utf8 = "Straße";
    for (size_t i = 6; i < n; ++i)
        utf8 += "¤";
    for (auto _ : state) {
        std::string raw  = "Stra\xdf"
                           "e",
                    text = utf8;
        std::vector<std::string*> texts{&raw, &text};
        const CodePageGuess       guess = decodeRawJsonTexts(texts, std::nullopt);
        if (guess.codePage != CodePage::Windows1252 || text != utf8) {
            state.SkipWithError("the document was read otherwise");
            break;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["ns_a_char"] = benchmark::Counter(
        static_cast<double>(n) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RawDocumentReadBack)->Arg(50000)->Arg(200000)->Arg(800000)->ArgName("n")->Unit(benchmark::kMillisecond);

// The code page of every real map of the collection beside the repository: its accuracy (maps read
// in their code page, or in one that reads their texts the same) and the time of a choice.
void BM_RealMapTexts(benchmark::State& state)
{
    std::vector<Testing::RealMapTexts> maps;
    try {
        maps = Testing::loadRealMapTexts();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    size_t right = 0, unsure = 0;
    for (auto _ : state) {
        right = unsure = 0;
        for (Testing::RealMapTexts& map : maps) {
            std::vector<std::string*> texts;
            for (std::string& text : map.texts)
                texts.push_back(&text);
            const CodePageGuess guess = guessCodePage(texts);
            bool                same  = guess.codePage == map.codePage;
            for (size_t i = 0; !same && i < map.texts.size(); ++i)
                same = decodeLegacyBytes(map.texts[i], guess.codePage) == decodeLegacyBytes(map.texts[i], map.codePage);
            right += same ? 1 : 0;
            unsure += guess.rival ? 1 : 0;
        }
    }
    state.counters["maps"]     = static_cast<double>(maps.size());
    state.counters["right"]    = static_cast<double>(right) / static_cast<double>(maps.size());
    state.counters["unsure"]   = static_cast<double>(unsure);
    state.counters["us_a_map"] = benchmark::Counter(
        static_cast<double>(maps.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RealMapTexts)->Unit(benchmark::kMillisecond);

}
}
