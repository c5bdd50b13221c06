/*
 * Builds four columns, one per parameter, out of three stacked rows and keeps pointers to the
 * labels for later updates. The constructor reads names, descriptions and pictures from the UI
 * model once and stores the help content as dynamic properties on the name labels. After that
 * setParams changes only the numbers and the popup line that repeats them.
 */
#include "PrimaryStatsWidget.hpp"

#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "HoverHelper.hpp"
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "UiCommonModel.hpp"

#include "Values/HeroPrimaryParams.hpp"
#include "Records/LibraryFaction.hpp"

#include <QtCore/QList>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <array>

namespace Zarovia::Gui {

struct PrimaryStatsWidget::Impl {
    const LibraryModelsProvider*       modelsProvider = nullptr;
    // Raw pointers, because the labels are owned by their Qt parents. Index i means the same
    // parameter in these arrays and in paramOrder.
    std::array<QLabel*, 4>             valueLabels{};
    std::array<QLabel*, 4>             nameLabels{};
    std::array<DarkFrameLabelIcon*, 4> icons{};
    // The column order. setParams lists its values in the same order by hand, so the two must
    // change together.
    QList<Core::HeroPrimaryParamType>  paramOrder;
    std::unique_ptr<HoverHelper>       hoverHelper; // a child object, deleted with the widget's record
};

PrimaryStatsWidget::PrimaryStatsWidget(const LibraryModelsProvider* provider, QWidget* parent)
    : QWidget(parent)
    , m_impl(std::make_unique<Impl>())
{
    using Type              = Core::HeroPrimaryParamType;
    m_impl->modelsProvider  = provider;
    m_impl->hoverHelper     = std::make_unique<HoverHelper>(provider, this);
    m_impl->paramOrder      = {Type::Attack, Type::Defense, Type::SpellPower, Type::Intelligence};
    const UiCommonModel* ui = provider->ui();

    for (int i = 0; i < 4; ++i) {
        const UiCommonModel::PrimaryStat stat  = ui->primaryStats.value(m_impl->paramOrder[i]);
        auto*                            icon  = new DarkFrameLabelIcon(this);
        auto*                            value = new QLabel(this);
        auto*                            name  = new QLabel(this);
        m_impl->icons[size_t(i)]               = icon;
        m_impl->valueLabels[size_t(i)]         = value;
        m_impl->nameLabels[size_t(i)]          = name;
        // The help properties below are set on the name label only; the icon is registered as its
        // alias.
        m_impl->hoverHelper->addAlias(name, icon);
        name->setProperty("hoverName", stat.name + ". " + tr("Show information"));
        name->setProperty("popupOffsetAnchorHor", "center");
        // The x offset grows by 70 a column: 40, 110, 180, 250.
        name->setProperty("popupOffset", QPoint(40 + 70 * i, 90));
        name->setProperty("popupAllowModal", true);

        name->setAlignment(Qt::AlignCenter);
        name->setMargin(3);
        QPalette palette = name->palette();
        // QLabel draws its text with the WindowText role, so the Text brush is copied there.
        palette.setBrush(QPalette::WindowText, palette.brush(QPalette::Text));
        name->setPalette(palette);

        value->setAlignment(Qt::AlignCenter);
        value->setMargin(3);
        value->setContentsMargins(0, 0, 2, 0);

        name->setText(stat.name);
        name->setProperty("popupPixmap", stat.iconLarge->get());
        name->setProperty("popupDescr", stat.descr);
        setLabelPixmap(icon, pictureOrName(stat.iconMedium->get(), stat.name, PictureSize::statIcon));
    }

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* names       = new DarkFrame(this);
    auto* namesLayout = new QHBoxLayout(names);
    namesLayout->setContentsMargins(0, 0, 0, 0);
    // Adding a label to this layout moves it from the widget to the frame as its child.
    for (QLabel* name : m_impl->nameLabels)
        namesLayout->addWidget(name, 1);
    layout->addWidget(names);

    auto* iconsLayout = new QHBoxLayout;
    // Fixed gaps: 12 at each end and 25 between neighbours, 12 + 3 * 25 + 12 = 99 pixels for four
    // icons.
    iconsLayout->addSpacing(12);
    for (size_t i = 0; i < m_impl->icons.size(); ++i) {
        if (i > 0)
            iconsLayout->addSpacing(25);
        iconsLayout->addWidget(m_impl->icons[i]);
    }
    iconsLayout->addSpacing(12);
    layout->addLayout(iconsLayout);

    auto* values       = new DarkFrame(this);
    auto* valuesLayout = new QHBoxLayout(values);
    valuesLayout->setContentsMargins(0, 0, 0, 0);
    valuesLayout->setSpacing(0);
    for (QLabel* value : m_impl->valueLabels)
        valuesLayout->addWidget(value, 1);
    layout->addWidget(values);
}

// Defaulted here, where Impl is complete, as unique_ptr needs for deletion. The record, with its
// hover helper, goes before QWidget deletes the child labels.
PrimaryStatsWidget::~PrimaryStatsWidget() = default;

void PrimaryStatsWidget::setHoverLabel(QLabel* label)
{
    m_impl->hoverHelper->setHoverLabel(label);
}

void PrimaryStatsWidget::setParams(const Core::HeroPrimaryParams& params)
{
    // Must follow paramOrder, since the loop pairs values and labels by index alone.
    const int values[4] = {params.ad.attack, params.ad.defense, params.magic.sp, params.magic.intelligence};
    for (size_t i = 0; i < 4; ++i) {
        const QString number = QString("%1").arg(values[i], 0, 10, QLatin1Char(' '));
        m_impl->valueLabels[i]->setText(number);
        // The name is read back from the label the constructor filled, so 12 gives "12 " and that
        // name.
        m_impl->nameLabels[i]->setProperty("popupBottom", number + " " + m_impl->nameLabels[i]->text());
    }
}

}
