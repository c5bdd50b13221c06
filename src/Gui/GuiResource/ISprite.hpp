#pragma once

#include "ZRGuiResourceExport.hpp"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

namespace Zarovia::Gui {

// An animated picture made of numbered groups of frames.
class ZRGUIRESOURCE_EXPORT ISprite {
public:
    struct SpriteFrame {
        QPixmap m_pixmap;  // null when the frame has no bitmap
        QPoint  m_padding; // top-left corner of the pixmap inside the canvas
    };

    struct SpriteSequenceParams {
        int    m_scaleFactorPercent     = 100;
        int    m_animationCycleDuration = 1000; // milliseconds for one pass through the frames
        int    m_specialFrameIndex      = -1;
        QPoint m_actionPoint{0, 0};

        bool operator==(const SpriteSequenceParams&) const = default;
    };

    // Object mask carried over from legacy sprites; stored, not interpreted.
    struct SpriteSequenceMask {
        uint8_t              m_width  = 0;
        uint8_t              m_height = 0;
        std::vector<uint8_t> m_draw1;
        std::vector<uint8_t> m_draw2;

        bool operator==(const SpriteSequenceMask&) const = default;
    };

    struct SpriteSequence {
        QList<SpriteFrame>   m_frames;
        QSize                m_boundarySize{-1, -1};
        SpriteSequenceParams m_params;
        SpriteSequenceMask   m_mask;
    };
    using SpriteSequencePtr = std::shared_ptr<const SpriteSequence>;

    virtual ~ISprite();

    virtual int               getGroupsCount() const               = 0;
    virtual QList<int>        getGroupsIds() const                 = 0;
    virtual SpriteSequencePtr getFramesForGroup(int groupId) const = 0;
};

using ISpritePtr = std::shared_ptr<const ISprite>;

}
