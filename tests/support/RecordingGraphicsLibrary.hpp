#pragma once

// A graphics library that records every request and hands out handles that remember their keys.
// The handles load through an inner library (such as GuiTestServices::graphics), so pictures
// still come from the test's sprites. Part of the GUI test harness; link ZRGuiResource.

#include "IGraphicsLibrary.hpp"

#include <QtGui/QMovie>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Zarovia::Gui {

// Readable keys in test failures.
inline void PrintTo(const IGraphicsLibrary::PixmapKey& key, std::ostream* os)
{
    *os << '"' << key.resourceName << "\":" << key.group << ':' << key.frame;
}

}

namespace Zarovia::Testing {

class RecordingGraphicsLibrary : public Gui::IGraphicsLibrary {
public:
    enum class Kind
    {
        Sprite,
        Pixmap,
        Icon,
        Video,
    };

    // One request: sprites and videos carry their id as the resource name of a single key.
    struct Request {
        Kind                   kind;
        std::vector<PixmapKey> keys;

        bool operator==(const Request&) const = default;
    };

    // A handle and what it was asked for; exists and get go to the inner handle.
    template<class Base, class Inner>
    class Recorded : public Base {
    public:
        Recorded(std::vector<PixmapKey> keys, Inner inner)
            : m_keys(std::move(keys))
            , m_inner(std::move(inner))
        { }

        bool exists() const override { return m_inner->exists(); }
        bool isPreloaded() const override { return m_inner->isPreloaded(); }
        bool preload() const override { return m_inner->preload(); }

        std::vector<PixmapKey> m_keys;
        Inner                  m_inner;
    };

    class RecordedSprite : public Recorded<Gui::IAsyncSprite, Gui::IAsyncSpritePtr> {
    public:
        using Recorded::Recorded;
        Gui::ISpritePtr get() const override { return m_inner->get(); }
    };
    class RecordedPixmap : public Recorded<Gui::IAsyncPixmap, Gui::IAsyncPixmapPtr> {
    public:
        using Recorded::Recorded;
        QPixmap get() const override { return m_inner->get(); }
    };
    class RecordedIcon : public Recorded<Gui::IAsyncIcon, Gui::IAsyncIconPtr> {
    public:
        using Recorded::Recorded;
        QIcon get() const override { return m_inner->get(); }
    };
    class RecordedMovie : public Recorded<Gui::IAsyncMovie, Gui::IAsyncMoviePtr> {
    public:
        using Recorded::Recorded;
        QMovie* get(QObject* parent) const override { return m_inner->get(parent); }
    };

    // The inner library must outlive this one and the handles.
    explicit RecordingGraphicsLibrary(const Gui::IGraphicsLibrary* inner)
        : m_inner(inner)
    { }

    Gui::IAsyncSpritePtr getObjectAnimation(const std::string& resourceId) const override
    {
        m_requests.push_back({Kind::Sprite, {PixmapKey{resourceId}}});
        return std::make_shared<const RecordedSprite>(m_requests.back().keys, m_inner->getObjectAnimation(resourceId));
    }
    Gui::IAsyncPixmapPtr getPixmapByKey(const PixmapKey key) const override
    {
        m_requests.push_back({Kind::Pixmap, {key}});
        return std::make_shared<const RecordedPixmap>(m_requests.back().keys, m_inner->getPixmapByKey(key));
    }
    Gui::IAsyncMoviePtr getVideo(const std::string& resourceId) const override
    {
        m_requests.push_back({Kind::Video, {PixmapKey{resourceId}}});
        return std::make_shared<const RecordedMovie>(m_requests.back().keys, m_inner->getVideo(resourceId));
    }
    Gui::IAsyncIconPtr getIcon(const std::vector<PixmapKey>& keys) const override
    {
        m_requests.push_back({Kind::Icon, keys});
        return std::make_shared<const RecordedIcon>(keys, m_inner->getIcon(keys));
    }
    PixmapKey splitKeyFromString(const std::string& text) const override { return m_inner->splitKeyFromString(text); }

    // The key of a pixmap handle made here; an empty key for any other handle.
    static PixmapKey keyOf(const Gui::IAsyncPixmapPtr& handle)
    {
        const auto* recorded = dynamic_cast<const RecordedPixmap*>(handle.get());
        return recorded ? recorded->m_keys.front() : PixmapKey{};
    }
    // The keys of an icon handle made here; empty for any other handle.
    static std::vector<PixmapKey> keysOf(const Gui::IAsyncIconPtr& handle)
    {
        const auto* recorded = dynamic_cast<const RecordedIcon*>(handle.get());
        return recorded ? recorded->m_keys : std::vector<PixmapKey>{};
    }
    // The id of a sprite or movie handle made here; empty for any other handle.
    static std::string idOf(const Gui::IAsyncSpritePtr& handle)
    {
        const auto* recorded = dynamic_cast<const RecordedSprite*>(handle.get());
        return recorded ? recorded->m_keys.front().resourceName : std::string();
    }
    static std::string idOf(const Gui::IAsyncMoviePtr& handle)
    {
        const auto* recorded = dynamic_cast<const RecordedMovie*>(handle.get());
        return recorded ? recorded->m_keys.front().resourceName : std::string();
    }

    // Every request, in call order.
    mutable std::vector<Request> m_requests;

private:
    const Gui::IGraphicsLibrary* m_inner;
};

}
