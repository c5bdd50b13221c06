#pragma once

#include "GameExtract.hpp"
#include "LegacySprite.hpp"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace Zarovia {

// Collects the converted members of the "concat" groups while the sprite jobs run, then builds one
// sprite per group next to its members: a sequence of frames or one picture stacked top to bottom.
class ZRCLASSICIMPORTERUTIL_EXPORT GameExtract::ConcatProcessor {
public:
    struct Group {
        std::map<std::filesystem::path, LegacySprite> sprites; // by member target path
        bool                                          frames      = false;
        bool                                          singleGroup = false;
    };

    ConcatProcessor();
    ~ConcatProcessor();

    // Thread-safe. The group's flags become those of the last add; a member added again replaces
    // the earlier copy.
    void add(const LegacySprite& sprite, const std::filesystem::path& targetPath, const std::string& groupId, bool frames,
        bool singleGroup);

    // Saves "<group id>.zrsprite.json" in the folder of each group's first member. Only once no add
    // can run any more. Members without a picture are left out.
    void run();

    const std::map<std::string, Group>& groups() const { return m_groups; }

private:
    std::map<std::string, Group> m_groups;
    std::mutex                   m_mutex;
};

}
