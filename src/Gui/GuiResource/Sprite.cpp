/*
 * Turns a JSON description and its PNG sheet into a sprite and back, and cuts a group's frames
 * from the sheet on request. Loading goes down the tree through the read helpers, which keep a
 * default where a key is absent. Saving mirrors them with node helpers that leave out values equal
 * to those defaults, so both sides must agree on each default. A cut sequence stays in its group,
 * and changes made afterwards to the sheet, canvas, mask or frames do not reach it.
 */
#include "Sprite.hpp"

#include "ImageFile.hpp"

#include "FileIOUtils.hpp"
#include "JsonUtils.hpp"
#include "PropertyTree.hpp"

#include <QBuffer>
#include <QImage>
#include <QByteArray>
#include <QImageReader>
#include <QString>

#include <stdexcept>

namespace Zarovia::Gui {

namespace {

using Kestrum::pathToUtf8;
using Kestrum::PropertyTree;
using Kestrum::PropertyTreeScalar;

// ------------------------------------------------------------------ reading

int readInt(const PropertyTree& node)
{
    return static_cast<int>(node.getScalar().toInt());
}

int readInt(const PropertyTree& map, const char* key, int defaultValue)
{
    if (!map.contains(key))
        return defaultValue;
    return readInt(map[key]);
}

// A side that is absent reads as -1, so {"w": 5} gives 5 by -1.
QSize readSize(const PropertyTree& node)
{
    node.getMap(); // must be an object
    return QSize(readInt(node, "w", -1), readInt(node, "h", -1));
}

QPoint readPoint(const PropertyTree& node)
{
    node.getMap();
    return QPoint(readInt(node, "x", 0), readInt(node, "y", 0));
}

void readByteList(const PropertyTree& node, std::vector<uint8_t>& bytes)
{
    if (!node.isList())
        return;
    bytes.clear();
    for (const PropertyTree& element : node.getList())
        bytes.push_back(static_cast<uint8_t>(element.getScalar().toInt()));
}

ISprite::SpriteSequenceMask readMask(const PropertyTree& node)
{
    node.getMap();
    ISprite::SpriteSequenceMask mask;
    mask.m_width  = static_cast<uint8_t>(readInt(node, "width", 0));
    mask.m_height = static_cast<uint8_t>(readInt(node, "height", 0));
    if (node.contains("draw1"))
        readByteList(node["draw1"], mask.m_draw1);
    if (node.contains("draw2"))
        readByteList(node["draw2"], mask.m_draw2);
    return mask;
}

ISprite::SpriteSequenceParams readParams(const PropertyTree& node)
{
    node.getMap();
    ISprite::SpriteSequenceParams params;
    params.m_scaleFactorPercent     = readInt(node, "scaleFactorPercent", params.m_scaleFactorPercent);
    params.m_animationCycleDuration = readInt(node, "animationCycleDuration", params.m_animationCycleDuration);
    params.m_specialFrameIndex      = readInt(node, "specialFrameIndex", params.m_specialFrameIndex);
    if (node.contains("actionPoint"))
        params.m_actionPoint = readPoint(node["actionPoint"]);
    return params;
}

// A frame without hasBitmap counts as having one, and an absent bitmapSize stays -1 by -1, which
// getFramesForGroup takes as the whole sheet.
Sprite::Frame readFrame(const PropertyTree& node)
{
    node.getMap();
    Sprite::Frame frame;
    if (node.contains("padding"))
        frame.m_padding = readPoint(node["padding"]);
    if (node.contains("hasBitmap"))
        frame.m_hasBitmap = node["hasBitmap"].getScalar().toBool();
    if (node.contains("bitmapSize"))
        frame.m_bitmapSize = readSize(node["bitmapSize"]);
    if (node.contains("bitmapOffset"))
        frame.m_bitmapOffset = readPoint(node["bitmapOffset"]);
    if (node.contains("boundarySize"))
        frame.m_boundarySize = readSize(node["boundarySize"]);
    return frame;
}

Sprite::Group readGroup(const PropertyTree& node)
{
    node.getMap();
    Sprite::Group group;
    group.m_groupId = readInt(node, "groupId", 0);
    if (node.contains("params"))
        group.m_params = readParams(node["params"]);
    if (node.contains("frames") && node["frames"].isList()) {
        for (const PropertyTree& element : node["frames"].getList())
            group.m_frames.push_back(readFrame(element));
    }
    return group;
}

// ------------------------------------------------------------------ writing

PropertyTree intNode(int64_t value)
{
    return PropertyTree(PropertyTreeScalar(value));
}

// Leaves out a side of -1, which readSize puts back: -1 by 7 becomes {"h": 7}. The node is a map
// even when empty, because readSize insists on an object.
PropertyTree sizeNode(const QSize& size)
{
    PropertyTree node;
    node.convertToMap();
    if (size.width() != -1)
        node["w"] = intNode(size.width());
    if (size.height() != -1)
        node["h"] = intNode(size.height());
    return node;
}

PropertyTree pointNode(const QPoint& point)
{
    PropertyTree node;
    node.convertToMap();
    if (point.x() != 0)
        node["x"] = intNode(point.x());
    if (point.y() != 0)
        node["y"] = intNode(point.y());
    return node;
}

PropertyTree byteListNode(const std::vector<uint8_t>& bytes)
{
    PropertyTree node;
    node.convertToList();
    for (uint8_t byte : bytes)
        node.append(intNode(byte));
    return node;
}

PropertyTree maskNode(const ISprite::SpriteSequenceMask& mask)
{
    PropertyTree node;
    node.convertToMap();
    if (mask.m_width != 0)
        node["width"] = intNode(mask.m_width);
    if (mask.m_height != 0)
        node["height"] = intNode(mask.m_height);
    if (!mask.m_draw1.empty())
        node["draw1"] = byteListNode(mask.m_draw1);
    if (!mask.m_draw2.empty())
        node["draw2"] = byteListNode(mask.m_draw2);
    return node;
}

// Values are compared with a fresh default object. Changing a default in ISprite.hpp therefore
// also changes what saved files mean, since they hold no entry for a value that matched the old
// one.
PropertyTree paramsNode(const ISprite::SpriteSequenceParams& params)
{
    const ISprite::SpriteSequenceParams defaults;
    PropertyTree                        node;
    node.convertToMap();
    if (params.m_scaleFactorPercent != defaults.m_scaleFactorPercent)
        node["scaleFactorPercent"] = intNode(params.m_scaleFactorPercent);
    if (params.m_animationCycleDuration != defaults.m_animationCycleDuration)
        node["animationCycleDuration"] = intNode(params.m_animationCycleDuration);
    if (params.m_specialFrameIndex != defaults.m_specialFrameIndex)
        node["specialFrameIndex"] = intNode(params.m_specialFrameIndex);
    if (params.m_actionPoint != defaults.m_actionPoint)
        node["actionPoint"] = pointNode(params.m_actionPoint);
    return node;
}

// A frame equal to the defaults becomes an empty map. It still has to be written, because its
// place in the list is its number.
PropertyTree frameNode(const Sprite::Frame& frame)
{
    const Sprite::Frame defaults;
    PropertyTree        node;
    node.convertToMap();
    if (frame.m_padding != defaults.m_padding)
        node["padding"] = pointNode(frame.m_padding);
    if (frame.m_hasBitmap != defaults.m_hasBitmap)
        node["hasBitmap"] = PropertyTree(PropertyTreeScalar(frame.m_hasBitmap));
    if (frame.m_bitmapSize != defaults.m_bitmapSize)
        node["bitmapSize"] = sizeNode(frame.m_bitmapSize);
    if (frame.m_bitmapOffset != defaults.m_bitmapOffset)
        node["bitmapOffset"] = pointNode(frame.m_bitmapOffset);
    if (frame.m_boundarySize != defaults.m_boundarySize)
        node["boundarySize"] = sizeNode(frame.m_boundarySize);
    return node;
}

PropertyTree groupNode(const Sprite::Group& group)
{
    PropertyTree node;
    node.convertToMap();
    if (group.m_groupId != 0)
        node["groupId"] = intNode(group.m_groupId);
    node["params"]       = paramsNode(group.m_params);
    PropertyTree& frames = node["frames"];
    frames.convertToList();
    for (const Sprite::Frame& frame : group.m_frames)
        frames.append(frameNode(frame));
    return node;
}

}

ISprite::~ISprite() = default;

Sprite::Sprite()                             = default;
// Copies take over the cached sequences by shared pointer, so a copy and its source hand out the
// same objects for groups that were already built.
Sprite::Sprite(const Sprite&)                = default;
Sprite::Sprite(Sprite&&) noexcept            = default;
Sprite& Sprite::operator=(const Sprite&)     = default;
Sprite& Sprite::operator=(Sprite&&) noexcept = default;
Sprite::~Sprite()                            = default;

void Sprite::load(const std::filesystem::path& path)
{
    const PropertyTree root = Kestrum::readJsonFromBuffer(Kestrum::readFileIntoBuffer(path));
    root.getMap();

    // Absent keys leave the members as they are, and groups are added to those already held. A
    // sprite that is to match the file must therefore start out newly made.
    if (root.contains("boundarySize"))
        m_boundarySize = readSize(root["boundarySize"]);
    if (root.contains("mask"))
        m_mask = readMask(root["mask"]);
    if (root.contains("groups") && root["groups"].isList()) {
        for (const PropertyTree& entry : root["groups"].getList()) {
            const int key   = readInt(entry["key"]);
            Group     group = readGroup(entry["value"]);
            // When a key occurs twice the later entry wins, and the replaced group takes its
            // cached sequence with it.
            m_groups.insert_or_assign(key, std::move(group));
        }
    }

    QImageReader reader(QString::fromStdString(pathToUtf8(sheetPath(path))));
    QImage       sheet;
    // An unreadable sheet is no error: the groups stay usable, and their frames come out with null
    // pixmaps but keep their padding.
    if (reader.read(&sheet))
        m_bitmap = QPixmap::fromImage(std::move(sheet), Qt::NoFormatConversion);
    else
        m_bitmap = QPixmap();
}

std::filesystem::path Sprite::sheetPath(const std::filesystem::path& descriptionPath)
{
    std::filesystem::path base = descriptionPath.stem();
    if (base.has_extension())
        base = base.stem();
    base += ".png";
    return descriptionPath.parent_path() / base;
}

void Sprite::save(const std::filesystem::path& path) const
{
    PropertyTree root;
    root.convertToMap();
    if (m_boundarySize != QSize(-1, -1))
        root["boundarySize"] = sizeNode(m_boundarySize);
    root["mask"]         = maskNode(m_mask);
    PropertyTree& groups = root["groups"];
    groups.convertToList();
    // The map is walked by ascending key, so the order of the groups in the file does not depend
    // on the order in which they were added.
    for (const auto& [key, group] : m_groups) {
        PropertyTree entry;
        entry["key"]   = intNode(key);
        entry["value"] = groupNode(group);
        groups.append(std::move(entry));
    }
    // The whole text is made before the disk is touched, so a failure up to here leaves the old
    // files as they were.
    const std::string text = Kestrum::writeJsonToBuffer(root, true);

    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder))
        std::filesystem::create_directories(folder);

    // The sheet goes first, so that a description never names a sheet that failed to be written.
    if (!m_bitmap.isNull()) {
        writeImageFile(m_bitmap, sheetPath(path));
    }
    Kestrum::writeFileFromBuffer(path, text);
}

int Sprite::getGroupsCount() const
{
    return static_cast<int>(m_groups.size());
}

// Lists the map keys in ascending order, not the groups' own m_groupId.
QList<int> Sprite::getGroupsIds() const
{
    QList<int> ids;
    for (const auto& entry : m_groups)
        ids.append(entry.first);
    return ids;
}

// Builds the sequence at the first request and hands out the same object from then on; an unknown
// id gives an empty pointer. The cache is written from a const method without a lock, so requests
// to one sprite must not run at the same time.
ISprite::SpriteSequencePtr Sprite::getFramesForGroup(int groupId) const
{
    auto it = m_groups.find(groupId);
    if (it == m_groups.end())
        return {};
    const Group& group = it->second;
    if (group.m_cachedSequence)
        return group.m_cachedSequence;

    auto sequence            = std::make_shared<SpriteSequence>();
    sequence->m_boundarySize = m_boundarySize;
    sequence->m_params       = group.m_params;
    sequence->m_mask         = m_mask;
    // Frames are cut from the sheet's image, so that their pixels stay exact (pixmap copies go
    // through premultiplied alpha). The rectangle is clipped to the sheet; an empty one is the whole sheet.
    const QImage sheet = m_bitmap.isNull() ? QImage() : m_bitmap.toImage();
    // Each frame adds one entry, even without a bitmap, so the index in m_frames stays the frame's
    // number in the description.
    for (const Frame& frame : group.m_frames) {
        SpriteFrame out;
        if (frame.m_hasBitmap) {
            if (!sheet.isNull()) {
                // On a 20 x 10 sheet a 10 x 10 frame at 15, 0 is clipped to 5 x 10, while the
                // default size of -1 by -1 is empty and takes all 20 x 10.
                QRect rect(frame.m_bitmapOffset, frame.m_bitmapSize);
                rect         = rect.isEmpty() ? sheet.rect() : rect.intersected(sheet.rect());
                out.m_pixmap = QPixmap::fromImage(sheet.copy(rect), Qt::NoFormatConversion);
            }
            out.m_padding = frame.m_padding;
        }
        sequence->m_frames.append(out);
    }
    group.m_cachedSequence = sequence;
    return group.m_cachedSequence;
}

}
