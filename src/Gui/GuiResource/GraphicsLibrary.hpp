#pragma once

#include "IGraphicsLibrary.hpp"
#include "ZRGuiResourceExport.hpp"

#include <memory>

namespace Zarovia::Core {
class IResourceLibrary;
}

namespace Zarovia::Gui {

// Caches sprites, frame pixmaps and icons for its whole life; movies are made anew on every get.
// GUI thread only. Handles point into the caches and must not outlive the library.
class ZRGUIRESOURCE_EXPORT GraphicsLibrary : public IGraphicsLibrary {
public:
    // The resource library must outlive this one.
    explicit GraphicsLibrary(const Core::IResourceLibrary* resourceLibrary);
    ~GraphicsLibrary() override;
    GraphicsLibrary(const GraphicsLibrary&)            = delete;
    GraphicsLibrary& operator=(const GraphicsLibrary&) = delete;

    IAsyncSpritePtr getObjectAnimation(const std::string& resourceId) const override;
    IAsyncPixmapPtr getPixmapByKey(const PixmapKey key) const override;
    IAsyncMoviePtr  getVideo(const std::string& resourceId) const override;
    IAsyncIconPtr   getIcon(const std::vector<PixmapKey>& keys) const override;

    PixmapKey splitKeyFromString(const std::string& text) const override;

    class AsyncSprite;
    class AsyncPixmap;
    class AsyncIcon;
    class AsyncMovie;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
