// Every resource path the sources name (":/..." in src, examples and ext; tests aside) lies in the
// built bundles, so no window shows an empty place where its picture belongs.

#include "AppLocations.hpp"
#include "PathText.hpp"
#include "ResourceBundles.hpp"

#include <QtCore/QFile>
#include <QtCore/QResource>
#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Base names only; resourceBundlePath turns each into the path of the bundle file.
const char* const g_bundles[] = {"Application", "Battle", "Translations"};
const char* const g_locales[] = {"en_US", "ru_RU", "pl_PL", "de_DE", "zh_CN"};

std::string readText(const fs::path& path)
{
    // Binary mode hands the bytes over unchanged. A file that cannot be opened gives an empty
    // text.
    std::ifstream      in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The sources below the folders, test folders left out, in name order.
std::vector<fs::path> sources(const fs::path& root)
{
    std::vector<fs::path> result;
    for (const char* top : {"src", "examples", "ext"})
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const fs::path& path = entry.path();
            const auto      ext  = path.extension();
            // The test for "/tests/" looks at the path relative to the root, so a checkout that
            // itself lies below a folder named tests is not left out as a whole.
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".hpp")
                && path.lexically_relative(root).string().find("/tests/") == std::string::npos)
                result.push_back(path);
        }
    // Directory iteration has no fixed order; sorting makes the file named in a failure the same
    // on each run.
    std::sort(result.begin(), result.end());
    return result;
}

}

TEST(ResourceBundles, EveryResourceTheSourcesNameIsInTheBundles)
{
    const fs::path root   = fs::path(ZR_TEST_DATA_DIR).parent_path().parent_path();
    const QString  binDir = Zarovia::Gui::pathToQString(Kestrum::AppLocations("Zarovia", "").getBinDir());
    // Paths starting with ":/" resolve only in registered bundles, so this has to come before the
    // first lookup.
    for (const char* bundle : g_bundles)
        ASSERT_TRUE(QResource::registerResource(Zarovia::Gui::resourceBundlePath(binDir, bundle))) << bundle;

    // Literal paths with the file that names them, and the names the programs give the GUI
    // application (the base of their translations).
    const std::regex                   literal(R"re(":/([^"]*)")re");
    // Matches a declaration such as Application app(&core, {1, 2}, "Name"), with or without the
    // braced argument, and captures Name.
    const std::regex                   appName(R"re(Application\s+\w+\(&core,\s*(?:\{[^}]*\},\s*)?"([^"]*)"\))re");
    std::map<std::string, std::string> named;
    // ZaroviaCore is put in by hand; the other bases come from the scan.
    std::set<std::string>              bases{"ZaroviaCore"};
    for (const fs::path& file : sources(root)) {
        const std::string text = readText(file);
        // emplace keeps the first entry, so a path named in several files is reported with the
        // first of them in name order.
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
            named.emplace(":/" + (*it)[1].str(), file.lexically_relative(root).string());
        for (std::sregex_iterator it(text.begin(), text.end(), appName), end; it != end; ++it)
            if ((*it)[1].length() > 0)
                bases.insert((*it)[1].str());
    }
    // An empty scan would let the loop below pass without checking anything. One known path and
    // one known program name prove that both expressions still match.
    ASSERT_TRUE(named.contains(":/Application/puppet_back.png")) << "the scan of " << root << " found nothing";
    ASSERT_TRUE(bases.contains("SkirmishBench"));

    // The paths built from a pattern, with what fills it.
    std::map<std::string, std::vector<std::string>> patterns;
    // The key must equal the literal in the sources, placeholders included, since it is looked up
    // as written there.
    for (const char* stat : {"attack", "defense", "shoots", "damage", "hp", "speed"})
        patterns[":/Battle/%1.png"].push_back(std::string(":/Battle/") + stat + ".png");
    // Crosses each base with each locale, for example ":/Translations/ZaroviaCore_en_US.qm".
    for (const std::string& base : bases)
        for (const char* locale : g_locales)
            patterns[":/Translations/%1_%2.qm"].push_back(":/Translations/" + base + "_" + locale + ".qm");

    for (const auto& [path, file] : named) {
        std::vector<std::string> paths{path};
        if (path.find('%') != std::string::npos) {
            const auto pattern = patterns.find(path);
            // A pattern without an entry fails the test instead of being skipped, so whoever adds
            // one to the sources must also list here what fills it.
            if (pattern == patterns.end()) {
                ADD_FAILURE() << path << " (" << file << ") is built from a pattern this test does not fill";
                continue;
            }
            paths = pattern->second;
        }
        for (const std::string& each : paths) {
            const QString resource = QString::fromStdString(each);
            EXPECT_TRUE(QFile::exists(resource)) << each << " named in " << file;
            // A picture can be in the bundle and still not decode, so .png files are loaded as
            // well.
            if (each.ends_with(".png"))
                EXPECT_FALSE(QImage(resource).isNull()) << each << " named in " << file;
        }
    }

    for (const char* bundle : g_bundles)
        QResource::unregisterResource(Zarovia::Gui::resourceBundlePath(binDir, bundle));
}
