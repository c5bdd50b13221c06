// Native sprite description: any text that loads saves a description that loads and saves back unchanged.

#include "Sprite.hpp"

#include "FileIOUtils.hpp"
#include "FuzzSupport.hpp"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

namespace {

std::filesystem::path s_folder;

void removeFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(s_folder, ec);
}

// A GUI application for the sheet images (never destroyed: its destructor must not run among the
// exit handlers) and a scratch folder for the description files, removed at exit.
const std::filesystem::path& setUp()
{
    static int              argc   = 1;
    static char             name[] = "SpriteDescriptionFuzz";
    static char*            argv[] = {name, nullptr};
    static QGuiApplication* app    = nullptr;
    if (!app) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QGuiApplication(argc, argv);
        ZrFuzz::silenceLogging();
        s_folder = std::filesystem::temp_directory_path() / ("zr_sprite_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(s_folder);
        std::atexit(removeFolder);
    }
    return s_folder;
}

bool load(Zarovia::Gui::Sprite& sprite, const std::filesystem::path& path)
{
    try {
        sprite.load(path);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& folder = setUp();
    const std::filesystem::path  input  = folder / "in.zrsprite.json";
    const std::filesystem::path  first  = folder / "first.zrsprite.json";
    const std::filesystem::path  second = folder / "second.zrsprite.json";
    Kestrum::writeFileFromBuffer(input, std::string(reinterpret_cast<const char*>(data), size));

    Zarovia::Gui::Sprite sprite;
    if (!load(sprite, input))
        return 0;
    sprite.save(first);
    Zarovia::Gui::Sprite again;
    if (!load(again, first)) {
        std::fprintf(stderr, "saved description does not load\n");
        std::abort();
    }
    again.save(second);
    if (Kestrum::readFileIntoBuffer(first) != Kestrum::readFileIntoBuffer(second)) {
        std::fprintf(stderr, "saved description does not save back unchanged\n");
        std::abort();
    }
    return 0;
}
