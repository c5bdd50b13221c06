/*
 * Gives converter tests a way into MapConverter's individual steps and internal state, and a
 * ready-made environment to run them in. A test builds a ConverterRig, writes input bytes into its
 * temporary directory, sets the file names through the peer and runs steps one at a time, looking
 * at or changing the converter's members in between. The steps share state through those members,
 * so a test has to run them in an order that fills what the next one reads. Afterwards the rig's
 * log lines, the recorded database kinds and the bytes of the output files can be compared with
 * expected values.
 */
#pragma once

#include "Converter/MapConverter.hpp"
#include "Converter/MapConverterUtils.hpp"

#include "Database/IGameDatabaseContainer.hpp"
#include "FixtureDatabase.hpp"
#include "RandomGeneratorFactory.hpp"
#include "TestUtils.hpp"

#include "FileIOUtils.hpp"

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace Zarovia {

// Reaches the converter's steps and members.
struct MapConverterPeer {
    // Runs a step by its name through the step runner.
    static void step(MapConverter& c, const std::string& name, int level = 0)
    {
        // Built once, on the first call. A new converter step can be run by name only after it
        // gets an entry here.
        static const std::map<std::string, MapConverter::Step> steps{
            {"readBinaryBufferData", &MapConverter::readBinaryBufferData},
            {"detectCompression", &MapConverter::detectCompression},
            {"uncompressRaw", &MapConverter::uncompressRaw},
            {"uncompressRawParts", &MapConverter::uncompressRawParts},
            {"compressRaw", &MapConverter::compressRaw},
            {"compressRawParts", &MapConverter::compressRawParts},
            {"writeBinaryBufferData", &MapConverter::writeBinaryBufferData},
            {"writeBinaryBufferDataAsUncompressed", &MapConverter::writeBinaryBufferDataAsUncompressed},
            {"readJsonToProperty", &MapConverter::readJsonToProperty},
            {"writeJsonFromProperty", &MapConverter::writeJsonFromProperty},
            {"binaryDeserializeH3M", &MapConverter::binaryDeserializeH3M},
            {"binarySerializeH3M", &MapConverter::binarySerializeH3M},
            {"binaryDeserializeH3C", &MapConverter::binaryDeserializeH3C},
            {"binarySerializeH3C", &MapConverter::binarySerializeH3C},
            {"propertySerializeH3C", &MapConverter::propertySerializeH3C},
            {"propertyDeserializeH3C", &MapConverter::propertyDeserializeH3C},
            {"propertyDeserializeZR", &MapConverter::propertyDeserializeZR},
            {"propertySerializeZR", &MapConverter::propertySerializeZR},
            {"convertH3MtoZR", &MapConverter::convertH3MtoZR},
            {"convertZRtoH3M", &MapConverter::convertZRtoH3M},
            {"convertZRTPLtoZR", &MapConverter::convertZRTPLtoZR},
        };
        // A name without an entry makes at() throw std::out_of_range before the converter is
        // touched.
        c.run(steps.at(name), name.c_str(), level);
    }
    static void setInput(MapConverter& c, const std::filesystem::path& p) { c.setInputFilename(p, "input"); }
    static void setOutput(MapConverter& c, const std::filesystem::path& p) { c.setOutputFilename(p, "output"); }

    // These accessors return references to the converter's own members, so a test can prepare or
    // alter state between two steps, and the references last only as long as the converter.
    static MapConverter::FileBuffer&        buffer(MapConverter& c) { return c.m_buffer; }
    static MapConverter::FolderList&        folderList(MapConverter& c) { return c.m_folderList; }
    static H3MMap&                          h3m(MapConverter& c) { return c.m_h3mMap; }
    static H3CCampaign&                     campaign(MapConverter& c) { return c.m_campaign; }
    static std::set<int64_t>&               ignoredOffsets(MapConverter& c) { return c.m_ignoredOffsets; }
    static std::set<std::filesystem::path>& written(MapConverter& c) { return c.m_writtenFiles; }

    static void setFolderListFiles(
        MapConverter& c, const std::vector<MapConverter::FolderEntry>& files, const Kestrum::PropertyTree& meta)
    {
        c.setFolderListFiles(files, meta);
    }
    static void requireFreshPair(MapConverter& c) { c.requireFreshPair(); }
};

// The step name is turned into a string, so a misspelled step still compiles and fails only at run
// time, in the lookup of step(). The level is left at 0.
#define ZR_CONVERTER_STEP(converter, name) MapConverterPeer::step(converter, #name)

namespace Testing {

// Hands out the fixture database for every kind and records the kinds asked for.
class RecordingDatabaseContainer : public Core::IGameDatabaseContainer {
public:
    const Core::IGameDatabase* getDatabase(int legacyKind) const override
    {
        // Only this overload records. The two that take string lists return the same database and
        // leave m_kinds as it was.
        m_kinds.push_back(legacyKind);
        return fixtureDatabase();
    }
    const Core::IGameDatabase* getDatabase(const std::vector<std::string>&) const override { return fixtureDatabase(); }
    const Core::IGameDatabase* getDatabase(const std::vector<std::string>&, const Kestrum::PropertyTree&) const override
    {
        return fixtureDatabase();
    }

    // Mutable because getDatabase is const in the interface. Kinds are kept in call order, repeats
    // included.
    mutable std::vector<int> m_kinds;
};

// A converter over a string log, the recording container and the plain generator factory.
struct ConverterRig {
    std::ostringstream           log;
    RecordingDatabaseContainer   databases;
    Core::RandomGeneratorFactory rngFactory;
    TempDir                      dir;
    // Has to stay the last member: its initializer takes the log and the addresses of the
    // container and the factory, which must be constructed before it and destroyed after it.
    MapConverter                 converter{log, &databases, &rngFactory, {}};

    // Log lines with the elapsed times replaced by "T".
    std::vector<std::string> lines() const
    {
        // Matches digits only, so "(153 us.)" becomes "(T us.)" and lines can be compared exactly
        // between runs.
        static const std::regex  time(R"(\(\d+ us\.\))");
        std::vector<std::string> result;
        std::istringstream       in(log.str());
        // A newline at the end of the log adds no empty last line, and an empty log gives an empty
        // vector.
        for (std::string line; std::getline(in, line);)
            result.push_back(std::regex_replace(line, time, "(T us.)"));
        return result;
    }

    std::filesystem::path write(const std::string& name, const std::string& bytes) const
    {
        const auto path = dir / name;
        Kestrum::writeFileFromBuffer(path, bytes);
        return path;
    }
};

inline std::string readBytes(const std::filesystem::path& path)
{
    return Kestrum::readFileIntoBuffer(path);
}

// The message of the exception of type E that `f` throws, or a marker.
template<class E, class F>
std::string messageOf(F&& f)
{
    // The handler for E comes first, so classes derived from E count as a match too. Another
    // std::exception returns its text behind a marker, which keeps it from passing for the
    // expected message, and anything not derived from std::exception leaves this function
    // uncaught.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("<other exception> ") + e.what();
    }
    return "<no exception>";
}

}

}
