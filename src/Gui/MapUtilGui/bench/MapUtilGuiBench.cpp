// Building the sprite map of a generated 144 x 144 two-level map (the shipped template 2SM4d(3) on
// sod_base, its zones again on the lower level) and painting its surface and minimap, over a test
// sprite pack that has a picture for every sprite the map asks for. The smoke run (ZR_BENCH_SMOKE
// set) takes a 72 x 72 map of a small template instead.

#include "SpriteMap.hpp"
#include "SpriteMapBuilder.hpp"
#include "SpriteMapPainter.hpp"
#include "ViewSettings.hpp"

#include "GuiTestServices.hpp"
#include "ShippedTemplate.hpp"
#include "TestUtils.hpp"

#include "Model/ZRMap.hpp"

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <set>

namespace Zarovia {
namespace {

// The generated map, loaded back, and a graphics library with a 32 x 32 two-frame picture for
// every sprite id of its sprite map (found by a first build over an empty pack).
struct Fixture {
    Fixture()
        : run(Testing::shippedTemplateAtDepth(Testing::benchSmokeRun() ? "2sm2a" : "2sm4d_3", 2),
            Testing::benchSmokeRun() ? 72 : 144)
    {
        run.generate(3);
        MapConverter::Settings paths;
        paths.m_inputs.m_zrMap = run.mapPath;
        std::ostringstream log;
        MapConverter       converter(log, run.content.container.get(), &run.rngFactory, paths);
        converter.run(MapConverter::Task::LoadZR, 0);
        map = std::move(converter.m_map);

        std::set<std::string> ids;
        for (const auto& plane : buildSpriteMap({}, map, services.graphics.get()).m_planes)
            for (const auto& [priority, rows] : plane.m_items)
                for (const auto& [y, subs] : rows)
                    for (const auto& [sub, columns] : subs)
                        for (const auto& [x, items] : columns)
                            for (const auto& item : items)
                                if (!item.m_info.empty() && item.m_info.front().first == "def")
                                    ids.insert(item.m_info.front().second);
        Testing::GroupSpecs groups;
        for (int group = 0; group < 40; ++group) // terrain views are groups
            groups[group] = Testing::coloredFrames(2, QSize(32, 32));
        for (const std::string& id : ids)
            services.pack.addSprite(id, QSize(32, 32), groups);
        services.reload();
    }

    Testing::ShippedTemplateRun run;
    Testing::GuiTestServices    services;
    ZRMap                       map;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_BuildSpriteMap(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        SpriteMap sprites = buildSpriteMap({}, f.map, f.services.graphics.get());
        benchmark::DoNotOptimize(sprites.m_planes.size());
    }
    state.counters["tiles"] = double(f.map.m_tileMap.m_width) * f.map.m_tileMap.m_height * f.map.m_tileMap.m_depth;
}
BENCHMARK(BM_BuildSpriteMap)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintSurface(benchmark::State& state)
{
    Fixture&            f       = fixture();
    const SpriteMap     sprites = buildSpriteMap({}, f.map, f.services.graphics.get());
    SpritePaintSettings settings;
    SpriteMapPainter    painter(&settings, 0);
    QImage              image(sprites.m_width * 32, sprites.m_height * 32, QImage::Format_ARGB32);
    int                 clock = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        painter.paint(&p, sprites, clock, clock);
        ++clock;
    }
}
BENCHMARK(BM_PaintSurface)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaintMinimap(benchmark::State& state)
{
    Fixture&            f       = fixture();
    const SpriteMap     sprites = buildSpriteMap({}, f.map, f.services.graphics.get());
    SpritePaintSettings settings;
    SpriteMapPainter    painter(&settings, 1);
    QImage              image(144, 144, QImage::Format_ARGB32);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        painter.paintMinimap(&p, sprites, image.size(), QRectF(0.25, 0.25, 0.5, 0.5));
    }
}
BENCHMARK(BM_PaintMinimap)->Unit(benchmark::kMillisecond)->UseRealTime();

}
}
