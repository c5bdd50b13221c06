#pragma once

#include "ISprite.hpp"
#include "ZRGuiResourceExport.hpp"

#include <filesystem>
#include <map>

namespace Zarovia::Gui {

// The native sprite: a ".zrsprite.json" description beside one PNG sheet holding every frame.
struct ZRGUIRESOURCE_EXPORT Sprite : public ISprite {
    struct Frame {
        QPoint m_padding{0, 0};
        bool   m_hasBitmap = true;
        QSize  m_bitmapSize{-1, -1};
        QPoint m_bitmapOffset{0, 0};
        QSize  m_boundarySize{-1, -1}; // stored only; sequences use the sprite's canvas

        bool operator==(const Frame&) const = default;
    };

    struct Group {
        int                  m_groupId = 0; // stored with the group; lookups use the map key
        SpriteSequenceParams m_params;
        std::vector<Frame>   m_frames;

        mutable SpriteSequencePtr m_cachedSequence; // built on first request
    };

    QPixmap              m_bitmap; // the sheet
    QSize                m_boundarySize{-1, -1};
    SpriteSequenceMask   m_mask;
    std::map<int, Group> m_groups;

    Sprite();
    Sprite(const Sprite&);
    Sprite(Sprite&&) noexcept;
    Sprite& operator=(const Sprite&);
    Sprite& operator=(Sprite&&) noexcept;
    ~Sprite() override;

    // Reads the description and its sheet; a missing or unreadable sheet leaves m_bitmap null.
    void load(const std::filesystem::path& path);
    // Writes the sheet (when there is one), then the description; each file is replaced atomically.
    void save(const std::filesystem::path& path) const;
    // The sheet beside a description: unit.zrsprite.json and unit.json both give unit.png.
    static std::filesystem::path sheetPath(const std::filesystem::path& descriptionPath);

    int               getGroupsCount() const override;
    QList<int>        getGroupsIds() const override;
    SpriteSequencePtr getFramesForGroup(int groupId) const override;
};

}
