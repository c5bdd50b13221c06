#pragma once

#include "ISprite.hpp"
#include "ZRGuiResourceExport.hpp"

#include <QIcon>
#include <QPixmap>

#include <compare>
#include <memory>
#include <string>
#include <vector>

class QMovie;
class QObject;

namespace Zarovia::Gui {

// A picture that is looked up now and loaded on first use, on the calling thread.
class ZRGUIRESOURCE_EXPORT IGuiAsyncResource {
public:
    virtual ~IGuiAsyncResource();

    // Whether the resource was found when it was first asked for.
    virtual bool exists() const = 0;
    // Whether the value has been loaded successfully.
    virtual bool isPreloaded() const = 0;
    // Loads the value unless that was tried before; a failed load is not retried.
    virtual bool preload() const = 0;
};

class ZRGUIRESOURCE_EXPORT IAsyncSprite : public IGuiAsyncResource {
public:
    ~IAsyncSprite() override;
    // Empty when loading failed.
    virtual ISpritePtr get() const = 0;
};

class ZRGUIRESOURCE_EXPORT IAsyncPixmap : public IGuiAsyncResource {
public:
    ~IAsyncPixmap() override;
    // Null when loading failed.
    virtual QPixmap get() const = 0;
};

class ZRGUIRESOURCE_EXPORT IAsyncIcon : public IGuiAsyncResource {
public:
    ~IAsyncIcon() override;
    virtual QIcon get() const = 0;
};

class ZRGUIRESOURCE_EXPORT IAsyncMovie : public IGuiAsyncResource {
public:
    ~IAsyncMovie() override;
    // A new movie owned by the parent.
    virtual QMovie* get(QObject* parent) const = 0;
};

using IAsyncSpritePtr = std::shared_ptr<const IAsyncSprite>;
using IAsyncPixmapPtr = std::shared_ptr<const IAsyncPixmap>;
using IAsyncIconPtr   = std::shared_ptr<const IAsyncIcon>;
using IAsyncMoviePtr  = std::shared_ptr<const IAsyncMovie>;

// Sprites, frame pixmaps, icons and movies by resource id, loaded once and cached for the
// library's life.
class ZRGUIRESOURCE_EXPORT IGraphicsLibrary {
public:
    // One frame of a sprite.
    struct PixmapKey {
        std::string resourceName;
        int         group = 0;
        int         frame = 0;

        auto operator<=>(const PixmapKey&) const = default;
        bool operator==(const PixmapKey&) const  = default;
    };

    virtual ~IGraphicsLibrary();

    virtual IAsyncSpritePtr getObjectAnimation(const std::string& resourceId) const = 0;
    virtual IAsyncPixmapPtr getPixmapByKey(const PixmapKey key) const               = 0;
    virtual IAsyncMoviePtr  getVideo(const std::string& resourceId) const           = 0;
    // Frames for the normal, normal-on, disabled and selected states; further keys are ignored.
    virtual IAsyncIconPtr getIcon(const std::vector<PixmapKey>& keys) const = 0;

    // "name:group:frame", "name:frame" or "name"; missing or non-numeric parts read as 0.
    virtual PixmapKey splitKeyFromString(const std::string& text) const = 0;
};

}
