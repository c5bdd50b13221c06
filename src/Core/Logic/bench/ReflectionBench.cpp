/*
 * Measures the reflection layer in three parts: filling a unit's parameters from a property tree,
 * writing them back to a tree, and finding an enum value by its name. The read and write
 * benchmarks share the tree from unitTree, which is built before their timed loops start.
 */
#include "Records/LibrarySpell.hpp"
#include "Values/PrimaryParams.hpp"
#include "Records/SpellFilter.hpp"

#include <benchmark/benchmark.h>

using namespace Zarovia::Core;
using Kestrum::PropertyTree;
using Kestrum::PropertyTreeScalar;
using Kestrum::Reflection::PropertyTreeReader;
using Kestrum::Reflection::PropertyTreeWriter;

namespace {

PropertyTree unitTree()
{
    PropertyTree tree;
    tree["dmg"]["min"]    = PropertyTree(PropertyTreeScalar(2));
    tree["dmg"]["max"]    = PropertyTree(PropertyTreeScalar(5));
    tree["ad"]["attack"]  = PropertyTree(PropertyTreeScalar(7));
    tree["ad"]["defense"] = PropertyTree(PropertyTreeScalar(4));
    tree["maxHealth"]     = PropertyTree(PropertyTreeScalar(25));
    tree["speed"]         = PropertyTree(PropertyTreeScalar(6));
    return tree;
}

void readUnitPrimary(benchmark::State& state)
{
    const PropertyTree       tree = unitTree();
    const PropertyTreeReader reader{.fillDefaults = true};
    for (auto _ : state) {
        UnitPrimaryParams params;
        reader.readStruct(tree, params);
        benchmark::DoNotOptimize(params);
    }
}
BENCHMARK(readUnitPrimary);

void writeUnitPrimary(benchmark::State& state)
{
    UnitPrimaryParams params;
    // Read once before the loop, so that the writer gets the tree's numbers and not just a default
    // struct, whose members omitDefaults would leave out.
    PropertyTreeReader{.fillDefaults = true}.readStruct(unitTree(), params);
    const PropertyTreeWriter writer{.resetTarget = true, .omitDefaults = true};
    for (auto _ : state) {
        // A new tree in each pass makes the writer create its nodes again, as part of the measured
        // time.
        PropertyTree tree;
        writer.writeStruct(params, tree);
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(writeUnitPrimary);

void enumLookup(benchmark::State& state)
{
    const std::string names[] = {"mind", "vision", "ice", "lightning", "airElem", "fireElem", "control", "offensive", "other"};
    size_t            i       = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Kestrum::Reflection::enumFromName<SpellTag>(names[i]));
        // Steps through the nine names and wraps from index 8 to 0, so the time is an average over
        // names and not the cost of a single one.
        i = (i + 1) % std::size(names);
    }
}
BENCHMARK(enumLookup);

}
