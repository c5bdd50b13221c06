#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtWidgets/QWidget>

#include <memory>

namespace Zarovia::Core {
struct AdventureHero;
}

namespace Zarovia::Gui {

class LibraryModelsProvider;

// Every estimated parameter of an adventure hero as a scrollable table of captioned values under
// group headers. It only displays: setSource binds the hero (kept alive by the caller), refresh
// rewrites every value from it.
class ZRGUIWIDGETS_EXPORT HeroParameterWidget : public QWidget {
    Q_OBJECT
public:
    HeroParameterWidget(const LibraryModelsProvider* modelsProvider, QWidget* parent);
    ~HeroParameterWidget() override;

    void setSource(const Core::AdventureHero* hero);
    // Nothing without a hero.
    void refresh();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
