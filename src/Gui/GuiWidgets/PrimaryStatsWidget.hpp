#pragma once

#include "ZRGuiWidgetsExport.hpp"

#include <QtWidgets/QWidget>

#include <memory>

class QLabel;

namespace Zarovia::Core {
struct HeroPrimaryParams;
}

namespace Zarovia::Gui {

class LibraryModelsProvider;

// The four primary hero parameters (attack, defense, spell power, intelligence): a row of names, a
// row of icons and a row of values. Each name (and its icon) has a hover line and a popup.
class ZRGUIWIDGETS_EXPORT PrimaryStatsWidget : public QWidget {
    Q_OBJECT
public:
    PrimaryStatsWidget(const LibraryModelsProvider* provider, QWidget* parent);
    ~PrimaryStatsWidget() override;

    void setHoverLabel(QLabel* label);
    void setParams(const Core::HeroPrimaryParams& params);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}
