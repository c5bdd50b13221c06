#pragma once

#include <QtWidgets/QFrame>

#include <utility>
#include <vector>

namespace Zarovia {

namespace Core {
class LibraryPlayer;
}
namespace Gui {
class LibraryModelsProvider;
}

class TemplatePlayerWidget;
struct ZRRngUserSettings;

// The player settings of the user's random settings: one row per player colour, bound to the first
// eight players of the provider's list. The settings record is not owned.
class TemplateSettingsWidget : public QFrame {
    Q_OBJECT
public:
    TemplateSettingsWidget(const Gui::LibraryModelsProvider* modelsProvider, QWidget* parent);
    ~TemplateSettingsWidget() override;

    void setUserSettings(ZRRngUserSettings* settings);
    // Shows the record; with no player enabled, red and blue are enabled first.
    void updateUI();
    // Writes every bound row into the record; players without a row keep their entries.
    void save();

private:
    using Row = std::pair<const Core::LibraryPlayer*, TemplatePlayerWidget*>;

    ZRRngUserSettings*                m_settings = nullptr;
    const Gui::LibraryModelsProvider* m_modelsProvider;
    std::vector<Row>                  m_rows; // bound rows in form order, red first
};

}
