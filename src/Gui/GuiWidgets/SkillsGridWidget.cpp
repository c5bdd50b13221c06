/*
 * Builds eight fixed cells, a 48-pixel icon beside a text label in each, and fills them from a
 * hero's secondary skills. The constructor makes the widgets once; setParams only rewrites their
 * contents, so it can be called again for another hero. Hover and popup texts travel as dynamic
 * properties on the label, and the icon is registered with the hover helper as that label's alias.
 */
#include "SkillsGridWidget.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiSkill.hpp"
#include "HoverHelper.hpp"
#include "RichTextTemplates.hpp"

#include "Logger.hpp"

#include "Records/LibrarySecondarySkill.hpp"
#include "Rules/AdventureHero.hpp"
#include "PixmapFit.hpp"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QList>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>

namespace Zarovia::Gui {

namespace {

constexpr int s_cells = 8;

}

struct SkillsGridWidget::Impl {
    // Index n in both lists means the same cell, counted row by row: cell 5 is the right-hand one
    // of row 2.
    QList<DarkFrameLabelIcon*>   icons;
    QList<DarkFrameLabel*>       labels;
    std::unique_ptr<HoverHelper> hoverHelper; // a child object, deleted with the widget's record
};

SkillsGridWidget::SkillsGridWidget(const LibraryModelsProvider* provider, QWidget* parent)
    : QWidget(parent)
    , m_impl(std::make_unique<Impl>())
{
    // Must exist before the loop below, which registers each label and icon pair with it.
    m_impl->hoverHelper = std::make_unique<HoverHelper>(provider, this);
    auto* grid          = new QGridLayout(this);
    for (int row = 0; row < s_cells / 2; ++row) {
        // Column 1 stays empty and takes the spare width through its stretch factor, which keeps
        // the two skill columns apart.
        for (int column : {0, 2}) {
            auto* cell   = new QWidget(this);
            auto* layout = new QHBoxLayout(cell);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);

            auto* icon = new DarkFrameLabelIcon(cell);
            icon->setFixedSize(48, 48);
            auto* label = new DarkFrameLabel(cell);
            label->setMinimumWidth(95);
            label->setFixedHeight(48);
            label->setMargin(3);
            label->setProperty("popupOffset", QPoint(290, 0));
            label->setProperty("popupOffsetAnchorVert", "center");
            layout->addWidget(icon);
            layout->addWidget(label);

            m_impl->hoverHelper->addAlias(label, icon);
            m_impl->icons.append(icon);
            m_impl->labels.append(label);
            grid->addWidget(cell, row, column);
        }
    }
    grid->setColumnStretch(1, 1);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
SkillsGridWidget::~SkillsGridWidget() = default;

void SkillsGridWidget::setHoverLabel(QLabel* label)
{
    m_impl->hoverHelper->setHoverLabel(label);
}

void SkillsGridWidget::setParams(const GuiAdventureHero* hero)
{
    const std::vector<Core::HeroSkill>& skills = hero->getSource()->secSkills;
    const QAbstractItemModel*           model  = hero->getSkillsEditModel();
    // With 3 skills, cells 3 to 7 come out empty; with 10, the count is 8 and skills 8 and 9 go to
    // the log.
    const int                           count  = std::min(int(skills.size()), s_cells);
    if (skills.size() > size_t(s_cells)) {
        Kestrum::Logger log(Kestrum::LogLevel::Warning);
        log << "SkillsGridWidget: the hero has " << skills.size() << " secondary skills, " << s_cells << " are shown; not shown:";
        for (size_t index = s_cells; index < skills.size(); ++index)
            log << " " << (skills[index].skill ? skills[index].skill->id : std::string("(none)"));
    }

    for (int cell = 0; cell < s_cells; ++cell) {
        DarkFrameLabel*     label = m_impl->labels[cell];
        DarkFrameLabelIcon* icon  = m_impl->icons[cell];
        // Cells past the count do not query the model; they and rows without a skill object take
        // the clearing branch.
        const GuiSkill*     skill = cell < count ? model->index(cell, 0).data(GuiObjectRole).value<GuiSkillConstPtr>() : nullptr;
        if (!skill) {
            label->setText(QString());
            icon->setPixmap(QPixmap());
            // The labels are reused, so without this an empty cell would keep the previous hero's
            // hover text and popup. An invalid QVariant removes a dynamic property.
            for (const char* name : {"hoverName", "popupDescr", "popupPixmap", "popupBottom"})
                label->setProperty(name, QVariant());
            continue;
        }
        // Column 1 holds the mastery: the edit role gives the number that selects icons and
        // description, the display role the text.
        const QModelIndex levelIndex = model->index(cell, 1);
        const int         level      = levelIndex.data(Qt::EditRole).toInt();
        const QString     levelText  = levelIndex.data(Qt::DisplayRole).toString();
        const QString     name       = skill->getName(-1);
        const QString     text       = twoLineTemplate.arg(levelText, name);

        label->setText(text);
        setLabelPixmap(icon, pictureOrName(skill->getIconMedium(level), name, PictureSize::icon));
        label->setProperty("hoverName", tr("Show information about skill: ") + name);
        label->setProperty("popupDescr", skill->getDescription(level));
        label->setProperty("popupPixmap", skill->getIconLarge(level));
        label->setProperty("popupBottom", text);
        label->setProperty("popupAllowModal", true);
    }
}

}
