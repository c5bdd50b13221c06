#pragma once

// A temporary resource pack "pictures" of synthetic sprites written by the tests: descriptions
// and PNG sheets. Part of the GUI test harness.

#include "IResourceLibrary.hpp"
#include "ISprite.hpp"
#include "ResourceLibraryFactory.hpp"
#include "TestUtils.hpp"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zarovia::Testing {

struct FrameSpec {
    QSize  size;
    QColor color;
    QPoint padding;
    bool   hasBitmap = true;
    // Painted over the frame's top-left pixel, to tell rotations apart.
    QColor corner;
};

using GroupSpecs = std::map<int, std::vector<FrameSpec>>;

// A colour of its own for each frame index, to tell frames apart in pixel checks.
inline QColor frameColor(int index)
{
    return QColor(QColor::fromHsv((index * 37) % 360, 200, 80 + (index * 53) % 160).rgb());
}

// Frames of one size filled with frameColor of their index.
inline std::vector<FrameSpec> coloredFrames(int count, QSize size)
{
    std::vector<FrameSpec> frames;
    for (int index = 0; index < count; ++index)
        frames.push_back(FrameSpec{size, frameColor(index), {}, true, {}});
    return frames;
}

// The colour of a pixel of a picture; invalid for a null picture.
inline QColor pixelColor(const QPixmap& pixmap, int x = 0, int y = 0)
{
    return pixmap.isNull() ? QColor() : pixmap.toImage().pixelColor(x, y);
}

// Counts the lookups that reach the resource library.
class CountingResourceLibrary : public Core::IResourceLibrary {
public:
    explicit CountingResourceLibrary(std::shared_ptr<const Core::IResourceLibrary> inner)
        : m_inner(std::move(inner))
    { }

    bool hasResource(Core::ResourceType type, const std::string& id) const override { return m_inner->hasResource(type, id); }
    bool fileExists(Core::ResourceType type, const std::string& id) const override
    {
        ++m_fileExistsCalls;
        return m_inner->fileExists(type, id);
    }
    std::filesystem::path get(Core::ResourceType type, const std::string& id) const noexcept override
    {
        ++m_getCalls;
        return m_inner->get(type, id);
    }

    mutable int m_fileExistsCalls = 0;
    mutable int m_getCalls        = 0;

private:
    std::shared_ptr<const Core::IResourceLibrary> m_inner;
};

class SpritePack {
public:
    SpritePack() { std::filesystem::create_directories(folder()); }

    std::filesystem::path folder() const { return m_dir / "pictures.zrmod"; }
    std::filesystem::path descriptionPath(const std::string& id) const { return folder() / (id + ".zrsprite.json"); }

    using GroupParams = std::map<int, Gui::ISprite::SpriteSequenceParams>;

    // Frames are laid out left to right in one sheet; canvas -1, -1 leaves "boundarySize" out.
    // Groups missing from params keep the default sequence parameters.
    void addSprite(
        const std::string& id, QSize canvas, const GroupSpecs& groups, bool withSheet = true, const GroupParams& params = {})
    {
        int width = 1, height = 1;
        for (const auto& [key, frames] : groups)
            for (const auto& frame : frames) {
                width += frame.size.width();
                height = std::max(height, frame.size.height());
            }
        QImage sheet(width, height, QImage::Format_RGBA8888);
        sheet.fill(Qt::transparent);

        std::string json = "{";
        if (canvas.isValid())
            json +=
                "\"boundarySize\":{\"w\":" + std::to_string(canvas.width()) + ",\"h\":" + std::to_string(canvas.height()) + "},";
        json += "\"mask\":{},\"groups\":[";
        int  x          = 0;
        bool firstGroup = true;
        for (const auto& [key, frames] : groups) {
            json += std::string(firstGroup ? "" : ",") + "{\"key\":" + std::to_string(key)
                + ",\"value\":{\"params\":" + paramsJson(params, key) + ",\"frames\":[";
            firstGroup = false;
            for (size_t i = 0; i < frames.size(); ++i) {
                const FrameSpec& frame = frames[i];
                if (frame.hasBitmap) {
                    QPainter painter(&sheet);
                    painter.fillRect(x, 0, frame.size.width(), frame.size.height(), frame.color);
                    if (frame.corner.isValid())
                        painter.fillRect(x, 0, 1, 1, frame.corner);
                }
                json += std::string(i ? "," : "") + "{\"padding\":{\"x\":" + std::to_string(frame.padding.x())
                    + ",\"y\":" + std::to_string(frame.padding.y()) + "},\"bitmapOffset\":{\"x\":" + std::to_string(x)
                    + "},\"bitmapSize\":{\"w\":" + std::to_string(frame.size.width()) + ",\"h\":"
                    + std::to_string(frame.size.height()) + "}" + (frame.hasBitmap ? "" : ",\"hasBitmap\":false") + "}";
                x += frame.size.width();
            }
            json += "]}}";
        }
        json += "]}";
        writeFile(id + ".zrsprite.json", json);
        if (withSheet)
            sheet.save(QString::fromStdString((folder() / (id + ".png")).string()), "PNG");
    }

    // A sprite of one picture: group 0, frame 0, filling its canvas with one colour.
    void addPicture(const std::string& id, QSize size, QColor color)
    {
        addSprite(id, size, {{0, {FrameSpec{size, color, {}, true, {}}}}});
    }

    void writeFile(const std::string& name, const std::string& content) const
    {
        std::ofstream(folder() / name, std::ios::binary) << content;
    }

    // The library over the pack as it is now.
    std::shared_ptr<CountingResourceLibrary> library() const
    {
        Core::ResourceLibraryFactory factory;
        factory.scanForMods(m_dir.path());
        return std::make_shared<CountingResourceLibrary>(factory.create({"pictures"}));
    }

private:
    static std::string paramsJson(const GroupParams& params, int group)
    {
        const auto found = params.find(group);
        if (found == params.end())
            return "{}";
        const Gui::ISprite::SpriteSequenceParams& p = found->second;
        return "{\"scaleFactorPercent\":" + std::to_string(p.m_scaleFactorPercent) + ",\"animationCycleDuration\":"
            + std::to_string(p.m_animationCycleDuration) + ",\"specialFrameIndex\":" + std::to_string(p.m_specialFrameIndex)
            + ",\"actionPoint\":{\"x\":" + std::to_string(p.m_actionPoint.x()) + ",\"y\":" + std::to_string(p.m_actionPoint.y())
            + "}}";
    }

    TempDir m_dir;
};

}
