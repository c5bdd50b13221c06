// JSON reading and writing of a generated document of about 10 MB, next to plain
// RapidJSON on the same bytes.
// Figures (one core shared with other work, medians, RapidJSON's DOM in the same run): before,
// parse 105 ms (3.2x RapidJSON's 32.7 ms), keeping the tree 78.7 ms (2.4x), compact write 44.8 ms
// against RapidJSON's writer 24.5 ms (1.8x); after, 78.7 ms (2.4x of 32.5 ms), 68.5 ms (2.1x),
// 37.4 ms against 24.8 ms (1.5x). The compact writer's buffer growing by realloc (no zero fill, no
// copies when large) and keys after the last inserted with fewer comparisons (three rounds of the
// same run, a busier machine): parse 2.7-3.4x -> 3.1-3.2x of RapidJSON, keeping the tree 2.2-3.0x ->
// 2.2-2.3x, compact write 1.7-2.5x -> 1.3-1.6x.
#include "JsonUtils.hpp"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdint>
#include <stdexcept>

using namespace Kestrum;

namespace {

class Lcg {
public:
    uint32_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(m_state >> 33);
    }

private:
    uint64_t m_state = 42;
};

std::string makeWord(Lcg& rng, size_t minLen, size_t maxLen)
{
    const size_t len = minLen + rng.next() % (maxLen - minLen + 1);
    std::string  s;
    for (size_t i = 0; i < len; ++i)
        s += static_cast<char>('a' + rng.next() % 26);
    return s;
}

// A record of the kind the game data holds: ids, numbers, texts, nested blocks and lists.
PropertyTree makeRecord(Lcg& rng, int index)
{
    PropertyTree r;
    r["id"]               = PropertyTreeScalar("record_" + std::to_string(index));
    r["level"]            = PropertyTreeScalar(static_cast<int64_t>(rng.next() % 7));
    r["value"]            = PropertyTreeScalar(static_cast<int64_t>(rng.next()) * 1000);
    r["ratio"]            = PropertyTreeScalar(rng.next() / 4294967296.0);
    r["enabled"]          = PropertyTreeScalar(rng.next() % 2 == 0);
    r["name"]             = PropertyTreeScalar(makeWord(rng, 5, 20) + " " + makeWord(rng, 3, 12));
    r["descr"]            = PropertyTreeScalar("\"" + makeWord(rng, 20, 80) + "\"\n" + makeWord(rng, 10, 40));
    auto& primary         = r["primary"];
    primary["dmg"]["min"] = PropertyTreeScalar(static_cast<int64_t>(rng.next() % 50));
    primary["dmg"]["max"] = PropertyTreeScalar(static_cast<int64_t>(rng.next() % 100));
    primary["speed"]      = PropertyTreeScalar(static_cast<int64_t>(rng.next() % 20));
    primary["health"]     = PropertyTreeScalar(static_cast<int64_t>(rng.next() % 1000));
    for (int i = 0; i < 6; ++i)
        r["tags"].append(PropertyTreeScalar(makeWord(rng, 3, 10)));
    for (int i = 0; i < 4; ++i) {
        PropertyTree item;
        item["kind"]   = PropertyTreeScalar(makeWord(rng, 4, 8));
        item["amount"] = PropertyTreeScalar(static_cast<int64_t>(rng.next() % 10000));
        item["chance"] = PropertyTreeScalar((rng.next() % 1000) / 8.0);
        r["rewards"].append(std::move(item));
    }
    for (int i = 0; i < 3; ++i)
        r["calc"].append(PropertyTreeScalar("return " + makeWord(rng, 10, 30) + " * 2 + 1"));
    return r;
}

struct Data {
    PropertyTree        tree;
    std::string         text;
    rapidjson::Document doc;
};

const Data& data()
{
    static const Data d = [] {
        Data out;
        Lcg  rng;
        int  index = 0;
        for (int group = 0; group < 150; ++group) {
            auto& g = out.tree["group_" + std::to_string(group)];
            for (int i = 0; i < 100; ++i, ++index)
                g["records"].append(makeRecord(rng, index));
            g["scope"] = PropertyTreeScalar("scope_" + std::to_string(group % 7));
        }
        out.text = writeJsonToBuffer(out.tree, false);
        out.doc.Parse(out.text.data(), out.text.size());
        if (out.doc.HasParseError())
            throw std::runtime_error("generated document does not parse");
        return out;
    }();
    return d;
}

void setBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data().text.size()));
    state.counters["MB"] = static_cast<double>(data().text.size()) / 1e6;
}

void BM_ParseOurs(benchmark::State& state)
{
    const auto& text = data().text;
    for (auto _ : state) {
        PropertyTree tree = readJsonFromBuffer(text);
        benchmark::DoNotOptimize(tree);
    }
    setBytes(state);
}

// The same without the destruction of the tree.
void BM_ParseOursKeepTree(benchmark::State& state)
{
    const auto& text = data().text;
    for (auto _ : state) {
        auto* tree = new PropertyTree(readJsonFromBuffer(text));
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        delete tree;
        state.ResumeTiming();
    }
    setBytes(state);
}

template<unsigned Flags>
void BM_ParseRapidJson(benchmark::State& state)
{
    const auto& text = data().text;
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse<Flags>(text.data(), text.size());
        benchmark::DoNotOptimize(doc);
    }
    setBytes(state);
}

void BM_WriteCompactOurs(benchmark::State& state)
{
    const auto& tree = data().tree;
    for (auto _ : state) {
        std::string text = writeJsonToBuffer(tree, false);
        benchmark::DoNotOptimize(text);
    }
    setBytes(state);
}

void BM_WriteRapidJson(benchmark::State& state)
{
    const auto& doc = data().doc;
    for (auto _ : state) {
        rapidjson::StringBuffer                    buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        doc.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    setBytes(state);
}

void BM_WritePrettyOurs(benchmark::State& state)
{
    const auto& tree = data().tree;
    for (auto _ : state) {
        std::string text = writeJsonToBuffer(tree, true);
        benchmark::DoNotOptimize(text);
    }
    setBytes(state);
}

}

BENCHMARK(BM_ParseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseOursKeepTree)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParseRapidJson, rapidjson::kParseDefaultFlags)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ParseRapidJson, rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCompactOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteRapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePrettyOurs)->Unit(benchmark::kMillisecond);
