/*
 * Lays out one settings row per player colour under a line of column headers and moves values
 * between those rows and a borrowed settings record. The constructor binds rows to players;
 * setUserSettings just stores the pointer, so updateUI has to follow before the rows show that
 * record. Edits stay in the rows until save copies them back. While no record is set, updateUI,
 * save and the reset button do nothing.
 */
#include "TemplateSettingsWidget.hpp"

#include "TemplatePlayerWidget.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "GuiPlayer.hpp"
#include "LibraryModelsProvider.hpp"
#include "RecordListModels.hpp"

#include "Model/ZRRngTemplate.hpp"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

#include <array>

namespace Zarovia {

namespace {

// The context is spelled out because a free function has no tr() of its own; it must match the one
// in the QT_TRANSLATE_NOOP marks below.
QString settingsText(const char* text)
{
    return QCoreApplication::translate("TemplateSettingsWidget", text);
}

// Object names by row position. The player in a row comes from the provider's list, not from the
// colour in the name.
constexpr std::array<const char*, 8> s_rowNames{"playerWidgetRed", "playerWidgetBlue", "playerWidgetTan", "playerWidgetGreen",
    "playerWidgetOrange", "playerWidgetPurple", "playerWidgetTeal", "playerWidgetPink"};

void addHeader(QBoxLayout* layout, QWidget* parent, const char* name, const char* text, int minimumWidth)
{
    auto* label = new QLabel(settingsText(text), parent);
    label->setObjectName(name);
    label->setMinimumWidth(minimumWidth);
    layout->addWidget(label);
}

void addFixed(QBoxLayout* layout, int width, int height)
{
    layout->addItem(new QSpacerItem(width, height, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

}

TemplateSettingsWidget::TemplateSettingsWidget(const Gui::LibraryModelsProvider* modelsProvider, QWidget* parent)
    : QFrame(parent)
    , m_modelsProvider(modelsProvider)
{
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setObjectName("mainLayout");
    mainLayout->setSpacing(1);
    auto* top = new QHBoxLayout();
    top->setObjectName("horizontalLayout_top");
    top->setSpacing(10);
    addHeader(top, this, "label", QT_TRANSLATE_NOOP("TemplateSettingsWidget", "Enabled"), 90);
    addFixed(top, 30, 20);
    addHeader(top, this, "label_2", QT_TRANSLATE_NOOP("TemplateSettingsWidget", "Team"), 60);
    addFixed(top, 20, 1);
    addHeader(top, this, "label2", QT_TRANSLATE_NOOP("TemplateSettingsWidget", "Faction"), 80);
    addFixed(top, 60, 20);
    addHeader(top, this, "label_4", QT_TRANSLATE_NOOP("TemplateSettingsWidget", "Main hero"), 100);
    addFixed(top, 100, 20);
    addHeader(top, this, "label_5", QT_TRANSLATE_NOOP("TemplateSettingsWidget", "Extra hero"), 100);
    top->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    mainLayout->addLayout(top);

    std::vector<TemplatePlayerWidget*> widgets;
    for (const char* name : s_rowNames) {
        auto* row = new TemplatePlayerWidget(modelsProvider, this);
        row->setObjectName(name);
        mainLayout->addWidget(row);
        widgets.push_back(row);
    }
    mainLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* bottom = new QHBoxLayout();
    bottom->setObjectName("horizontalLayout_31");
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* reset = new QPushButton(settingsText("Clear all"), this);
    reset->setObjectName("pushButtonReset");
    bottom->addWidget(reset);
    mainLayout->addLayout(bottom);

    // Rows past the database's players stay unbound and disabled.
    const QAbstractItemModel* players = modelsProvider->players();
    // With six players in the list, rows 0 to 5 are bound and rows 6 and 7 get a null player. A
    // null entry inside the list is treated the same way and left out of m_rows, so positions
    // there can differ from positions on the form.
    for (int i = 0; i < static_cast<int>(widgets.size()); ++i) {
        const auto* player =
            i < players->rowCount() ? players->index(i, 0).data(Gui::GuiObjectRole).value<Gui::GuiPlayerConstPtr>() : nullptr;
        if (!player) {
            widgets[i]->setEnabled(false);
            continue;
        }
        // Without a picture the row shows the player's colour, when the database has one.
        QPixmap icon = player->getIcon();
        if (icon.isNull() && player->getColor().isValid()) {
            icon = QPixmap(20, 20);
            icon.fill(player->getColor());
        }
        widgets[i]->setPlayerInfo(player->getName(), icon);
        // The library record is the key, the same one m_players is indexed by in updateUI and
        // save.
        m_rows.emplace_back(player->getSource(), widgets[i]);
    }

    connect(reset, &QPushButton::clicked, this, [this] {
        if (!m_settings)
            return;
        // Clearing drops the entries of players without a row too. updateUI then indexes the
        // emptied container, which makes fresh entries for the bound players.
        m_settings->m_players.clear();
        updateUI();
    });
}

TemplateSettingsWidget::~TemplateSettingsWidget() = default;

void TemplateSettingsWidget::setUserSettings(ZRRngUserSettings* settings)
{
    m_settings = settings;
}

void TemplateSettingsWidget::updateUI()
{
    if (!m_settings)
        return;
    int enabled = 0;
    // Indexing adds an entry for a player the record does not know yet, so showing a record can
    // also change it.
    for (const auto& [player, row] : m_rows)
        enabled += m_settings->m_players[player].m_enabled ? 1 : 0;
    // Red and blue are the first two rows.
    if (enabled == 0)
        for (size_t i = 0; i < m_rows.size() && i < 2; ++i)
            m_settings->m_players[m_rows[i].first].m_enabled = true;
    // Runs after the defaults are applied, so that the rows show the players just enabled.
    for (const auto& [player, row] : m_rows)
        row->setPlayerSettings(m_settings->m_players[player]);
}

void TemplateSettingsWidget::save()
{
    if (!m_settings)
        return;
    for (const auto& [player, row] : m_rows)
        m_settings->m_players[player] = row->getPlayerSettings();
}

}
