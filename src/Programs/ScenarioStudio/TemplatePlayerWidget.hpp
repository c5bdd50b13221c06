#pragma once

#include <QtGui/QPixmap>
#include <QtWidgets/QFrame>

#include <memory>

namespace Zarovia {

namespace Gui {
class LibraryModelsProvider;
}

struct ZRRngUserPlayerSettings;

// One player's row of the player settings: taking part, team, faction and how the main and the
// extra hero are chosen. The controls are the state; the provider must outlive the row.
class TemplatePlayerWidget : public QFrame {
public:
    TemplatePlayerWidget(const Gui::LibraryModelsProvider* modelsProvider, QWidget* parent);
    ~TemplatePlayerWidget() override;

    void                    setPlayerInfo(const QString& name, const QPixmap& icon);
    void                    setPlayerSettings(const ZRRngUserPlayerSettings& settings);
    ZRRngUserPlayerSettings getPlayerSettings() const;

private:
    struct Form;
    std::unique_ptr<Form> m_form;
};

}
