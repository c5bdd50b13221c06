/*
 * Hands out light handles to sprites, pixmaps, icons and movies, and does the loading only when a
 * handle is first asked for its content. A getter finds or makes an entry in one of three caches
 * and returns a handle that points at it. Loads run downwards: an icon loads its pixmaps, a pixmap
 * its sprite, and a sprite its file. Movies have no cache. Handles point into the library and must
 * not be used after it is gone, and the caches take no lock, so all calls belong on one thread.
 */
#include "GraphicsLibrary.hpp"

#include "IResourceLibrary.hpp"
#include "Logger.hpp"
#include "Sprite.hpp"
#include "PathText.hpp"

#include <QCoreApplication>
#include <QImage>
#include <QMovie>
#include <QObject>
#include <QPainter>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <functional>
#include <iomanip>
#include <map>
#include <sstream>

namespace Zarovia::Gui {

IGuiAsyncResource::~IGuiAsyncResource() = default;
IAsyncSprite::~IAsyncSprite()           = default;
IAsyncPixmap::~IAsyncPixmap()           = default;
IAsyncIcon::~IAsyncIcon()               = default;
IAsyncMovie::~IAsyncMovie()             = default;
IGraphicsLibrary::~IGraphicsLibrary()   = default;

namespace {

using PixmapKey = IGraphicsLibrary::PixmapKey;


// Puts the path in quotes for log lines and escapes quotes and backslashes inside it.
std::string quoted(const std::filesystem::path& path)
{
    std::ostringstream os;
    os << std::quoted(path.string());
    return os.str();
}

// Entries are made on first request, loaded at most once and kept until the cache goes.
template<class Key, class Value>
struct Cache {
    struct Entry {
        Key    key;
        Value  value;
        // Leads back to the owning cache, so that a handle can start the load with nothing but its
        // entry.
        Cache* cache      = nullptr;
        // Result of the check when the entry was made; it is not renewed later.
        bool   exists     = false;
        bool   loaded     = false;
        bool   loadResult = false;
    };

    std::function<bool(const Key&)> check;
    std::function<bool(Entry&)>     loader;
    // A std::map keeps its elements in place when others are inserted. Handles store pointers to
    // entries, and loaders hold references to them, so a container that moves its elements would
    // break both.
    std::map<Key, Entry>            entries;

    // The check runs only for a new key. Asking again for a known key returns the same entry, so
    // several handles share one loaded value.
    Entry& find(const Key& key)
    {
        auto it = entries.find(key);
        if (it == entries.end())
            it = entries.emplace(key, Entry{key, Value{}, this, check(key)}).first;
        return it->second;
    }

    // After a failure, later calls return false without trying again. If the loader throws, the
    // entry also counts as loaded, with the result still false.
    bool load(Entry& entry)
    {
        if (!entry.loaded) {
            // Marked first, so that a loader that fails in any way is not run again.
            entry.loaded     = true;
            entry.loadResult = loader(entry);
        }
        return entry.loadResult;
    }
};

using SpriteCache = Cache<std::string, ISpritePtr>;
using PixmapCache = Cache<PixmapKey, QPixmap>;
using IconCache   = Cache<std::vector<PixmapKey>, QIcon>;

template<class Interface, class CacheType>
class AsyncCached : public Interface {
public:
    explicit AsyncCached(typename CacheType::Entry* entry)
        : m_entry(entry)
    { }

    bool exists() const override { return m_entry->exists; }
    // Stays false after a failed load, although that load will not be repeated.
    bool isPreloaded() const override { return m_entry->loaded && m_entry->loadResult; }
    bool preload() const override { return m_entry->cache->load(*m_entry); }

protected:
    // Returns a copy of the cached value, loading it first if needed. After a failed load the
    // value is still the default one: a null sprite pointer, pixmap or icon.
    decltype(CacheType::Entry::value) value() const
    {
        m_entry->cache->load(*m_entry);
        return m_entry->value;
    }

private:
    typename CacheType::Entry* m_entry;
};

}

struct GraphicsLibrary::Impl {
    explicit Impl(const Core::IResourceLibrary* resourceLibrary)
        : m_resourceLibrary(resourceLibrary)
    {
        m_sprites.check  = [this](const std::string& id) { return spriteExists(id); };
        m_sprites.loader = [this](SpriteCache::Entry& entry) { return loadSprite(entry); };
        m_pixmaps.check  = [this](const PixmapKey& key) { return spriteExists(key.resourceName); };
        m_pixmaps.loader = [this](PixmapCache::Entry& entry) { return loadPixmap(entry); };
        // An icon exists only if the check succeeds for each of its keys, and one miss ends the
        // loop. An empty key list counts as existing.
        m_icons.check    = [this](const std::vector<PixmapKey>& keys) {
            for (const auto& key : keys)
                if (!spriteExists(key.resourceName))
                    return false;
            return true;
        };
        m_icons.loader = [this](IconCache::Entry& entry) { return loadIcon(entry); };
    }
    ~Impl() { reportMissing(); }
    // The lambdas capture this and the entries point at their cache, so a copy would keep working
    // on the old object. Deleting the copy operations also rules out moving.
    Impl(const Impl&)            = delete;
    Impl& operator=(const Impl&) = delete;

    // Before an import nearly every sprite is missing: the misses of one pass of the event loop
    // (a window built, a map loaded) make one line, and without an event loop the library's end.
    void noteMissing(const std::string& id)
    {
        m_missing.push_back(id);
        // Only the first miss of a batch starts the timer. The report empties the list, so the
        // next miss after it starts a new one.
        if (m_missing.size() == 1 && QCoreApplication::instance())
            QTimer::singleShot(0, &m_reportContext, [this] { reportMissing(); });
    }

    void reportMissing()
    {
        if (m_missing.empty())
            return;
        Kestrum::Logger(Kestrum::LogLevel::Notice) << "createSprite() failed for " << m_missing.size() << " sprite"
                                                   << (m_missing.size() == 1 ? "" : "s") << ", their ids do not exist";
        Kestrum::Logger debug(Kestrum::LogLevel::Debug);
        debug << "Missing sprite ids:";
        // With 13 misses the line names the first ten ids and ends with "and 3 more".
        for (size_t i = 0; i < m_missing.size() && i < s_missingIdsShown; ++i)
            debug << (i ? ", " : " ") << std::quoted(m_missing[i]);
        if (m_missing.size() > s_missingIdsShown)
            debug << " and " << (m_missing.size() - s_missingIdsShown) << " more";
        m_missing.clear();
    }

    bool spriteExists(const std::string& id) const { return m_resourceLibrary->fileExists(Core::ResourceType::Sprite, id); }

    // Tells a sprite that needs its sheet from one whose frames are all empty, where a null sheet
    // is no error.
    static bool hasBitmaps(const Sprite& sprite)
    {
        for (const auto& [id, group] : sprite.m_groups)
            for (const auto& frame : group.m_frames)
                if (frame.m_hasBitmap)
                    return true;
        return false;
    }

    bool loadSprite(SpriteCache::Entry& entry)
    {
        const std::string& id = entry.key;
        // Asks the resource library again instead of using entry.exists, which may date from long
        // before this load.
        if (!spriteExists(id)) {
            noteMissing(id);
            return false;
        }
        const std::filesystem::path path   = m_resourceLibrary->get(Core::ResourceType::Sprite, id);
        auto                        sprite = std::make_shared<Sprite>();
        // An unreadable file must not throw out of a handle's get(), so the exception becomes a
        // log line and a failed load.
        try {
            sprite->load(path);
        } catch (const std::exception& e) {
            Kestrum::Logger(3) << "Failed to load sprite:" << quoted(path) << ", " << e.what();
            return false;
        }
        if (sprite->getGroupsCount() == 0) {
            Kestrum::Logger(3) << "Failed to load sprite:" << quoted(path) << ", the sprite has no groups";
            return false;
        }
        // The frames still come out, as transparent pictures of the canvas size.
        if (sprite->m_bitmap.isNull() && hasBitmaps(*sprite))
            Kestrum::Logger(4) << "Failed to load sprite sheet:" << quoted(path);
        entry.value = std::move(sprite);
        return true;
    }

    bool loadPixmap(PixmapCache::Entry& entry)
    {
        const PixmapKey&    key         = entry.key;
        SpriteCache::Entry& spriteEntry = m_sprites.find(key.resourceName);
        // The result can be ignored: the value is set only on success, so the null check below
        // covers each kind of failure.
        m_sprites.load(spriteEntry);
        const ISpritePtr& sprite = spriteEntry.value;
        if (!sprite)
            return false;
        if (!sprite->getGroupsIds().contains(key.group))
            return false;
        const auto sequence = sprite->getFramesForGroup(key.group);
        if (!sequence || key.frame < 0 || key.frame >= sequence->m_frames.size())
            return false;

        const ISprite::SpriteFrame& frame  = sequence->m_frames[key.frame];
        const QSize                 canvas = sequence->m_boundarySize;
        // The frame already fills the canvas, so its pixmap is shared without painting a new one.
        if (frame.m_pixmap.size() == canvas) {
            entry.value = frame.m_pixmap;
            return true;
        }
        if (canvas.isEmpty()) // no canvas to draw on: a null pixmap
            return true;
        // Frames can be smaller than their canvas. Drawing them at their padding gives each
        // picture of a group the same size: a 20 by 10 frame with padding (5, 3) on a 32 by 32
        // canvas becomes a 32 by 32 picture whose content starts at (5, 3). A null frame leaves it
        // fully transparent.
        QImage image(canvas, QImage::Format_RGBA8888);
        image.fill(Qt::transparent);
        if (!frame.m_pixmap.isNull()) {
            // The inner block ends the painter before the image is converted below.
            QPainter painter(&image);
            painter.drawPixmap(frame.m_padding, frame.m_pixmap);
        }
        entry.value = QPixmap::fromImage(image);
        return true;
    }

    bool loadIcon(IconCache::Entry& entry)
    {
        QList<QPixmap> pixmaps;
        for (const PixmapKey& key : entry.key) {
            // A key without a name holds its place with a null pixmap, since the position decides
            // the icon state. A pixmap that fails to load is appended as null for the same reason.
            if (key.resourceName.empty()) {
                pixmaps.append(QPixmap());
                continue;
            }
            PixmapCache::Entry& pixmapEntry = m_pixmaps.find(key);
            m_pixmaps.load(pixmapEntry);
            pixmaps.append(pixmapEntry.value);
        }
        // No keys, no picture: the icon stays null.
        if (pixmaps.isEmpty())
            return true;
        QIcon                                      icon(pixmaps[0]);
        // Key 0 is the normal picture, key 1 the On state, key 2 Disabled and key 3 Selected, so
        // entry i - 1 belongs to key i. Frames 0, 1 and 2 of a button thus become normal, on and
        // disabled.
        const std::pair<QIcon::Mode, QIcon::State> states[] = {
            {QIcon::Normal, QIcon::On},
            {QIcon::Disabled, QIcon::Off},
            {QIcon::Selected, QIcon::Off},
        };
        // The limit of 3 keeps the index inside the table; further keys are loaded but not used.
        // States with a null pixmap are left for QIcon to derive from the others.
        for (int i = 1; i < pixmaps.size() && i <= 3; ++i)
            if (!pixmaps[i].isNull())
                icon.addPixmap(pixmaps[i], states[i - 1].first, states[i - 1].second);
        entry.value = icon;
        return true;
    }

    static constexpr size_t s_missingIdsShown = 10;

    // Borrowed. Loads happen late, so it has to outlive the library and the use of its handles.
    const Core::IResourceLibrary* m_resourceLibrary;
    std::vector<std::string>      m_missing;       // not reported yet, in the order asked for
    QObject                       m_reportContext; // ends a pending report with the library
    // Destroyed in reverse: icons, then pixmaps, then sprites.
    SpriteCache m_sprites;
    PixmapCache m_pixmaps;
    IconCache   m_icons;
};

class GraphicsLibrary::AsyncSprite : public AsyncCached<IAsyncSprite, SpriteCache> {
public:
    using AsyncCached::AsyncCached;
    ISpritePtr get() const override { return value(); }
};

class GraphicsLibrary::AsyncPixmap : public AsyncCached<IAsyncPixmap, PixmapCache> {
public:
    using AsyncCached::AsyncCached;
    QPixmap get() const override { return value(); }
};

class GraphicsLibrary::AsyncIcon : public AsyncCached<IAsyncIcon, IconCache> {
public:
    using AsyncCached::AsyncCached;
    QIcon get() const override { return value(); }
};

// Nothing is read ahead, so a movie always counts as preloaded. Whether the file exists is asked
// once, when the handle is made.
class GraphicsLibrary::AsyncMovie : public IAsyncMovie {
public:
    AsyncMovie(const Impl* impl, std::string id)
        : m_impl(impl)
        , m_id(std::move(id))
        , m_exists(impl->m_resourceLibrary->fileExists(Core::ResourceType::Video, m_id))
    { }

    bool exists() const override { return m_exists; }
    bool isPreloaded() const override { return true; }
    bool preload() const override { return true; }

    // Each call makes a new QMovie, so users do not share a playing position. The parent deletes
    // it; with a null parent that is up to the caller.
    QMovie* get(QObject* parent) const override
    {
        const auto path = m_impl->m_resourceLibrary->get(Core::ResourceType::Video, m_id);
        return new QMovie(pathToQString(path), QByteArray(), parent);
    }

private:
    const Impl* m_impl;
    std::string m_id;
    bool        m_exists;
};

GraphicsLibrary::GraphicsLibrary(const Core::IResourceLibrary* resourceLibrary)
    : m_impl(std::make_unique<Impl>(resourceLibrary))
{ }

// Defined here because the unique_ptr needs the complete Impl to delete it.
GraphicsLibrary::~GraphicsLibrary() = default;

// Makes the entry but loads nothing. The method can be const although the cache grows, because
// constness does not pass through the unique_ptr to Impl.
IAsyncSpritePtr GraphicsLibrary::getObjectAnimation(const std::string& resourceId) const
{
    return std::make_shared<AsyncSprite>(&m_impl->m_sprites.find(resourceId));
}

IAsyncPixmapPtr GraphicsLibrary::getPixmapByKey(const PixmapKey key) const
{
    return std::make_shared<AsyncPixmap>(&m_impl->m_pixmaps.find(key));
}

IAsyncMoviePtr GraphicsLibrary::getVideo(const std::string& resourceId) const
{
    return std::make_shared<AsyncMovie>(m_impl.get(), resourceId);
}

IAsyncIconPtr GraphicsLibrary::getIcon(const std::vector<PixmapKey>& keys) const
{
    return std::make_shared<AsyncIcon>(&m_impl->m_icons.find(keys));
}

// Reads "name", "name:frame" or "name:group:frame": "abc:4" sets frame 4, and "abc:1:4" sets group
// 1 and frame 4. With four or more parts only the name is used.
IGraphicsLibrary::PixmapKey GraphicsLibrary::splitKeyFromString(const std::string& text) const
{
    // Empty parts are kept so that the count still tells the forms apart: "abc::4" has three
    // parts, and its empty group is read as 0, as toInt() does with text that is no number.
    const QStringList parts = QString::fromUtf8(text.data(), int(text.size())).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    PixmapKey         key;
    key.resourceName = parts.value(0).toUtf8().toStdString();
    if (parts.size() == 3) {
        key.group = parts[1].toInt();
        key.frame = parts[2].toInt();
    } else if (parts.size() == 2) {
        key.frame = parts[1].toInt();
    }
    return key;
}

}
