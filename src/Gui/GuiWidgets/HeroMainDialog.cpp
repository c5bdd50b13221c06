/*
 * Shows one hero with stats, skills, artifacts and army in a frameless window and passes the
 * player's changes on to the rules through control interfaces. The constructor builds the widget
 * tree and wires it without any hero; setSource then binds an army and its controls, and refresh
 * copies the current values into the widgets. Since setSource does not call refresh, the hero's
 * texts appear only after both have run. The unit card opened from the army row is shared state of
 * showInfo, hideInfo and the destructor, with one card held at a time.
 */
#include "HeroMainDialog.hpp"

#include "ArmyControlWidget.hpp"
#include "ArtifactPuppetWidget.hpp"
#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "FlatButton.hpp"
#include "FormatUtils.hpp"
#include "GuiAdventureArmy.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiAdventureSquad.hpp"
#include "GuiAdventureStack.hpp"
#include "GuiHero.hpp"
#include "HeroParameterWidget.hpp"
#include "HeroSelectorDialogWidget.hpp"
#include "HoverHelper.hpp"
#include "LibraryModelsProvider.hpp"
#include "PrimaryStatsWidget.hpp"
#include "RichTextTemplates.hpp"
#include "RngLabel.hpp"
#include "SkillsGridWidget.hpp"
#include "SpellBookDialog.hpp"
#include "UiCommonModel.hpp"
#include "UnitInfoWidget.hpp"

#include "Rules/AdventureArmy.hpp"
#include "Rules/IAdventureControl.hpp"
#include "PixmapFit.hpp"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

namespace Zarovia::Gui {

namespace {

// A negative spacing leaves the layout's default untouched. Margins of -1 work in a similar way
// inside Qt, which then takes the style's value for that side, whereas 0 really removes the
// margin.
template<class Layout>
Layout* makeLayout(const char* name, int spacing, QMargins margins)
{
    auto* layout = new Layout;
    layout->setObjectName(name);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

// Forwards the arguments unchanged to the constructor of W, so their order is that of W: the
// parent comes last, after the provider where one is needed. Without a parent among them, the
// caller must hand the widget to an owner afterwards.
template<class W, class... Args>
W* named(const char* name, Args&&... args)
{
    auto* widget = new W(std::forward<Args>(args)...);
    widget->setObjectName(name);
    return widget;
}

// The shape is set even where the line width is 0. Such a frame draws no line of its own and
// serves as a container that can carry style properties.
QFrame* makeFrame(const char* name, QWidget* parent, QFrame::Shape shape, int lineWidth, int midLineWidth)
{
    auto* frame = named<QFrame>(name, parent);
    frame->setFrameShape(shape);
    frame->setLineWidth(lineWidth);
    frame->setMidLineWidth(midLineWidth);
    return frame;
}

FlatButton* makeButton(const char* name, QWidget* parent, QSize size)
{
    auto* button = named<FlatButton>(name, parent);
    button->setFixedSize(size);
    return button;
}

// A label of the form; an invalid minimum size leaves the label's own.
QLabel* makeLabel(const char* name, QWidget* parent, QSize minimum = QSize())
{
    auto* label = named<QLabel>(name, parent);
    // Both sides must be at least 0 for a size to be valid. QSize(0, 64) therefore sets a minimum
    // height and leaves the width free, while the default QSize() is (-1, -1) and is skipped.
    if (minimum.isValid())
        label->setMinimumSize(minimum);
    return label;
}

}

// The widgets of the form, by the object names other code and the style rely on.
struct HeroMainDialog::Ui {
    // These pointers are filled by setupUi and must not be used before it. The widgets belong to
    // their Qt parents, so deleting Ui deletes none of them.
    QFrame*                   mainFrame;
    QFrame*                   ftopMain;
    QLabel*                   labelHeroPortrait;
    QLabel*                   labelHeroName;
    QStackedWidget*           stackedWidgetStats;
    PrimaryStatsWidget*       primaryStatsWidget;
    QLabel*                   labelSpecialityIcon;
    QLabel*                   labelSpecialityText;
    MoraleLabel*              labelMoraleIcon;
    LuckLabel*                labelLuckIcon;
    QLabel*                   labelExperienceIcon;
    QLabel*                   labelExperienceValue;
    QLabel*                   labelManaIcon;
    QLabel*                   labelManaValue;
    SkillsGridWidget*         skillsGridWidget;
    HeroParameterWidget*      parameterWidget;
    ArtifactPuppetWidget*     artifactPuppetWidget;
    FlatButton*               pushButtonListInfo;
    FlatButton*               pushButtonBag;
    FlatButton*               pushButtonDeleteHero;
    ArmyControlWidget*        armyControlWidget;
    FlatButton*               pushButtonUseDistantFormation;
    FlatButton*               pushButtonTacticsDisable;
    FlatButton*               pushButtonUseCompactFormation;
    FlatButton*               pushButtonSplit;
    QLabel*                   labelFlagIcon;
    HeroSelectorDialogWidget* heroSelectorDialogWidget;
    FlatButton*               pushButtonClose;
    QLabel*                   labelHover;

    void setupUi(HeroMainDialog* dialog, const LibraryModelsProvider* provider);
};

// Builds the tree from the outside in, because each widget needs its parent and each layout its
// frame to exist first. The order of the addWidget and addLayout calls is the order on screen.
// Nothing here depends on a hero; only fixed texts are set.
void HeroMainDialog::Ui::setupUi(HeroMainDialog* dialog, const LibraryModelsProvider* provider)
{
    dialog->setObjectName("HeroMainDialog");
    dialog->resize(700, 590);
    const QMargins none(0, 0, 0, 0);

    auto* frameWrapper = makeLayout<QVBoxLayout>("mainLayoutFrameWrapper", 0, none);
    dialog->setLayout(frameWrapper);
    mainFrame = makeFrame("mainFrame", dialog, QFrame::Box, 5, 0);
    // These are dynamic properties addressed by name. A misspelt name or value compiles and gives
    // no message, so copy the strings exactly when adding a frame.
    mainFrame->setProperty("borderStyle", "main");
    frameWrapper->addWidget(mainFrame, 1);
    auto* mainLayout = makeLayout<QVBoxLayout>("mainLayout", 0, none);
    mainFrame->setLayout(mainLayout);

    // Holds everything but the hover line. Its stretch of 1 makes it take the extra height, so the
    // hover label added at the end of this function keeps its own height at the bottom.
    QFrame* topWoStatus = makeFrame("topWoStatus", mainFrame, QFrame::Box, 0, 0);
    mainLayout->addWidget(topWoStatus, 1);
    auto* horizontalLayout = makeLayout<QHBoxLayout>("horizontalLayout", 0, none);
    topWoStatus->setLayout(horizontalLayout);

    auto* verticalLayout = makeLayout<QVBoxLayout>("verticalLayout", 0, none);
    horizontalLayout->addLayout(verticalLayout, 1);

    ftopMain = makeFrame("ftopMain", topWoStatus, QFrame::Box, 0, 0);
    ftopMain->setProperty("leftBottomFix", 3);
    ftopMain->setProperty("leftTopFix", 3);
    ftopMain->setProperty("borderStyle", "wide");
    verticalLayout->addWidget(ftopMain, 1);
    auto* horizontalLayout2 = makeLayout<QHBoxLayout>("horizontalLayout_2", 2, none);
    ftopMain->setLayout(horizontalLayout2);

    // The left column: name, stats pages.
    auto* verticalLayout3 = makeLayout<QVBoxLayout>("verticalLayout_3", 2, QMargins(15, 14, 10, 10));
    horizontalLayout2->addLayout(verticalLayout3);
    auto* horizontalLayout4 = makeLayout<QHBoxLayout>("horizontalLayout_4", 5, none);
    verticalLayout3->addLayout(horizontalLayout4);
    labelHeroPortrait = makeLabel("labelHeroPortrait", ftopMain, QSize(58, 64));
    horizontalLayout4->addWidget(labelHeroPortrait);
    labelHeroName = makeLabel("labelHeroName", ftopMain, QSize(0, 64));
    labelHeroName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    labelHeroName->setAlignment(Qt::AlignCenter);
    horizontalLayout4->addWidget(labelHeroName);

    // The page order matters: the icon page is added first and gets index 0, the parameter list
    // second and gets index 1. The handler of the info button switches by these numbers.
    stackedWidgetStats = named<QStackedWidget>("stackedWidgetStats", ftopMain);
    verticalLayout3->addWidget(stackedWidgetStats, 1);
    // Created without a parent; the stacked widget takes ownership when the page is added below.
    auto* pageStatsIcons = named<QWidget>("pageStatsIcons");
    auto* statsLayout    = makeLayout<QVBoxLayout>("verticalLayout_stats", 2, none);
    pageStatsIcons->setLayout(statsLayout);
    stackedWidgetStats->addWidget(pageStatsIcons);

    primaryStatsWidget = named<PrimaryStatsWidget>("primaryStatsWidget", provider, pageStatsIcons);
    primaryStatsWidget->setMinimumHeight(80);
    statsLayout->addWidget(primaryStatsWidget);

    auto* horizontalLayout5 = makeLayout<QHBoxLayout>("horizontalLayout_5", 0, none);
    statsLayout->addLayout(horizontalLayout5);
    labelSpecialityIcon = makeLabel("labelSpecialityIcon", pageStatsIcons, QSize(44, 44));
    horizontalLayout5->addWidget(labelSpecialityIcon);
    auto* verticalLayout8 = makeLayout<QVBoxLayout>("verticalLayout_8", 0, none);
    horizontalLayout5->addLayout(verticalLayout8);
    labelSpecialityText = makeLabel("labelSpecialityText", pageStatsIcons, QSize(10, 0));
    labelSpecialityText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    verticalLayout8->addWidget(labelSpecialityText);
    horizontalLayout5->addItem(new QSpacerItem(11, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    labelMoraleIcon = named<MoraleLabel>("labelMoraleIcon", provider, pageStatsIcons);
    labelMoraleIcon->setMinimumSize(60, 40);
    horizontalLayout5->addWidget(labelMoraleIcon);
    labelLuckIcon = named<LuckLabel>("labelLuckIcon", provider, pageStatsIcons);
    labelLuckIcon->setMinimumSize(60, 40);
    horizontalLayout5->addWidget(labelLuckIcon);

    auto* horizontalLayout6 = makeLayout<QHBoxLayout>("horizontalLayout_6", 0, none);
    statsLayout->addLayout(horizontalLayout6);
    labelExperienceIcon = makeLabel("labelExperienceIcon", pageStatsIcons, QSize(48, 48));
    horizontalLayout6->addWidget(labelExperienceIcon);
    // The -1 margins ask for the style's own values and set the text off from the icon, unlike the
    // row around it, which has none.
    auto* verticalLayout6 = makeLayout<QVBoxLayout>("verticalLayout_6", 0, QMargins(-1, -1, -1, -1));
    horizontalLayout6->addLayout(verticalLayout6);
    labelExperienceValue = makeLabel("labelExperienceValue", pageStatsIcons);
    labelExperienceValue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    verticalLayout6->addWidget(labelExperienceValue);
    horizontalLayout6->addItem(new QSpacerItem(5, 5, QSizePolicy::Fixed, QSizePolicy::Minimum));
    labelManaIcon = makeLabel("labelManaIcon", pageStatsIcons, QSize(44, 44));
    horizontalLayout6->addWidget(labelManaIcon);
    auto* verticalLayout7 = makeLayout<QVBoxLayout>("verticalLayout_7", -1, QMargins(-1, -1, -1, -1));
    horizontalLayout6->addLayout(verticalLayout7);
    labelManaValue = makeLabel("labelManaValue", pageStatsIcons);
    labelManaValue->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    verticalLayout7->addWidget(labelManaValue);

    skillsGridWidget = named<SkillsGridWidget>("skillsGridWidget", provider, pageStatsIcons);
    skillsGridWidget->setMinimumSize(270, 180);
    statsLayout->addWidget(skillsGridWidget, 1);

    // Like the icon page, this one gets its parent from the stacked widget. Its object name
    // differs from the field name, so a search by object name must use "pageStatsList".
    parameterWidget = new HeroParameterWidget(provider, nullptr);
    parameterWidget->setObjectName("pageStatsList");
    stackedWidgetStats->addWidget(parameterWidget);

    QFrame* divider = makeFrame("frame", ftopMain, QFrame::VLine, 1, 0);
    divider->setFrameShadow(QFrame::Plain);
    horizontalLayout2->addWidget(divider);

    // The right column: artifacts and their buttons.
    auto* verticalLayout4 = makeLayout<QVBoxLayout>("verticalLayout_4", -1, QMargins(0, 0, 9, 3));
    horizontalLayout2->addLayout(verticalLayout4);
    artifactPuppetWidget = named<ArtifactPuppetWidget>("artifactPuppetWidget", provider, ftopMain);
    artifactPuppetWidget->setMinimumSize(270, 400);
    verticalLayout4->addWidget(artifactPuppetWidget);
    auto* horizontalLayout3 = makeLayout<QHBoxLayout>("horizontalLayout_3", -1, QMargins(10, 10, 10, 10));
    verticalLayout4->addLayout(horizontalLayout3);
    pushButtonListInfo = makeButton("pushButtonListInfo", ftopMain, QSize(52, 36));
    pushButtonListInfo->setText(HeroMainDialog::tr("Info"));
    // The checked state of this button is the only record of which stats page is wanted; the click
    // handler reads it from here.
    pushButtonListInfo->setCheckable(true);
    horizontalLayout3->addWidget(pushButtonListInfo);
    horizontalLayout3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonBag = makeButton("pushButtonBag", ftopMain, QSize(52, 36));
    pushButtonBag->setText(HeroMainDialog::tr("Bag"));
    horizontalLayout3->addWidget(pushButtonBag);
    horizontalLayout3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonDeleteHero = makeButton("pushButtonDeleteHero", ftopMain, QSize(52, 36));
    pushButtonDeleteHero->setText(HeroMainDialog::tr("Dismiss"));
    horizontalLayout3->addWidget(pushButtonDeleteHero);

    // The army row.
    QFrame* armyWrap = makeFrame("armyControlWidgetWrap", topWoStatus, QFrame::Box, 0, 0);
    armyWrap->setProperty("leftBottomFix", 3);
    armyWrap->setProperty("borderStyle", "common");
    armyWrap->setProperty("topBorder", QString());
    verticalLayout->addWidget(armyWrap);
    // The army row lies in the same column as the main frame, below it, and has no stretch there,
    // so extra height goes to the hero's part. Within the row, only the army widget's column
    // stretches sideways and the buttons stay at the right edge.
    auto* armyLayout = makeLayout<QVBoxLayout>("armyControlWidget_1", 5, QMargins(5, 0, 5, 3));
    armyWrap->setLayout(armyLayout);
    auto* armyTop = makeLayout<QHBoxLayout>("armyControlWidget_top", 3, QMargins(-1, -1, -1, -1));
    armyLayout->addLayout(armyTop);
    auto* armyLeft = makeLayout<QVBoxLayout>("armyControlWidget_left", -1, QMargins(-1, -1, -1, -1));
    armyTop->addLayout(armyLeft, 1);
    armyControlWidget = named<ArmyControlWidget>("armyControlWidget", armyWrap);
    armyControlWidget->setMinimumHeight(80);
    armyLeft->addWidget(armyControlWidget);
    armyTop->addItem(new QSpacerItem(10, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
    auto* armyRight = makeLayout<QVBoxLayout>("armyControlWidget_right", 2, QMargins(-1, -1, -1, -1));
    armyTop->addLayout(armyRight);
    auto* armyRightMid = makeLayout<QHBoxLayout>("armyControlWidget_right_mid", -1, QMargins(-1, -1, -1, -1));
    armyRight->addLayout(armyRightMid);
    pushButtonUseDistantFormation = makeButton("pushButtonUseDistantFormation", armyWrap, QSize(54, 32));
    pushButtonUseDistantFormation->setText(HeroMainDialog::tr("Spread"));
    armyRightMid->addWidget(pushButtonUseDistantFormation);
    pushButtonTacticsDisable = makeButton("pushButtonTacticsDisable", armyWrap, QSize(54, 32));
    pushButtonTacticsDisable->setText(HeroMainDialog::tr("Tactics"));
    armyRightMid->addWidget(pushButtonTacticsDisable);
    auto* armyRightBot = makeLayout<QHBoxLayout>("armyControlWidget_right_bot", -1, QMargins(-1, -1, -1, -1));
    armyRight->addLayout(armyRightBot);
    pushButtonUseCompactFormation = makeButton("pushButtonUseCompactFormation", armyWrap, QSize(54, 32));
    pushButtonUseCompactFormation->setText(HeroMainDialog::tr("Grouped"));
    armyRightBot->addWidget(pushButtonUseCompactFormation);
    pushButtonSplit = makeButton("pushButtonSplit", armyWrap, QSize(54, 32));
    pushButtonSplit->setText(HeroMainDialog::tr("Split"));
    armyRightBot->addWidget(pushButtonSplit);

    // The column on the right: flag, hero selector, close.
    QFrame* heroSelector = makeFrame("frameHeroSelector", topWoStatus, QFrame::Box, 0, 0);
    heroSelector->setFrameShadow(QFrame::Plain);
    heroSelector->setProperty("borderStyle", "common");
    heroSelector->setProperty("leftBorder", QString());
    horizontalLayout->addWidget(heroSelector);
    auto* verticalLayout2 = makeLayout<QVBoxLayout>("verticalLayout_2", -1, QMargins(5, 5, 5, 5));
    heroSelector->setLayout(verticalLayout2);
    labelFlagIcon = makeLabel("labelFlagIcon", heroSelector, QSize(58, 64));
    verticalLayout2->addWidget(labelFlagIcon);
    heroSelectorDialogWidget = named<HeroSelectorDialogWidget>("heroSelectorDialogWidget", heroSelector);
    verticalLayout2->addWidget(heroSelectorDialogWidget, 1);
    pushButtonClose = makeButton("pushButtonClose", heroSelector, QSize(52, 36));
    verticalLayout2->addWidget(pushButtonClose);

    // Added to the main layout last, which puts it under all the columns. One label serves the
    // whole dialog.
    labelHover = makeLabel("labelHover", mainFrame, QSize(0, 20));
    labelHover->setMidLineWidth(1);
    labelHover->setAlignment(Qt::AlignCenter);
    mainLayout->addWidget(labelHover);
}

// The order counts: setupUi creates the widgets, then the hover helper is made, and only then can
// the widgets be registered and connected. No hero is known yet, so what is connected here must
// cope with being triggered before setSource or be unreachable until then.
HeroMainDialog::HeroMainDialog(const LibraryModelsProvider* modelsProvider, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui>())
    , m_modelsProvider(modelsProvider)
{
    setWindowFlag(Qt::FramelessWindowHint);
    Ui& ui = *m_ui;
    ui.setupUi(this, modelsProvider);
    m_hoverHelper = new HoverHelper(modelsProvider, this);

    QFont nameFont = ui.labelHeroName->font();
    // A QFont holds its size either in pixels or in points, and pixelSize returns -1 when points
    // were used. The enlargement has to stay in the same unit: 12 pixels become 15, while 9 points
    // become 12 points.
    if (nameFont.pixelSize() > 0)
        nameFont.setPixelSize(nameFont.pixelSize() + 3);
    else
        nameFont.setPointSizeF(nameFont.pointSizeF() + 3);
    ui.labelHeroName->setFont(nameFont);

    for (QLabel* label : {ui.labelExperienceValue, ui.labelManaValue, ui.labelSpecialityText, ui.labelHeroName}) {
        setDarkFrameLook(label);
        label->setMargin(4);
    }
    for (QLabel* label : {ui.labelExperienceIcon, ui.labelManaIcon}) {
        label->setLineWidth(2);
        label->setFrameStyle(QFrame::Panel);
        label->setProperty("borderStyle", "commonDark");
        label->setContentsMargins(0, 0, 0, 0);
    }

    for (QWidget* widget : {static_cast<QWidget*>(ui.pushButtonClose), static_cast<QWidget*>(ui.pushButtonDeleteHero),
             static_cast<QWidget*>(ui.pushButtonBag), static_cast<QWidget*>(ui.pushButtonListInfo)})
        m_hoverHelper->addWidgets({widget});
    ui.pushButtonDeleteHero->setProperty("hoverName", tr("Delete hero"));
    ui.pushButtonBag->setProperty("hoverName", tr("Artifacts bag"));
    ui.pushButtonListInfo->setProperty("hoverName", tr("Hero information"));

    // The hover texts and popup descriptions are set on the value labels only. The icons have none
    // of their own and are tied to those labels here, so a new text belongs on the first argument
    // of each pair.
    m_hoverHelper->addAlias(ui.labelExperienceValue, ui.labelExperienceIcon);
    m_hoverHelper->addAlias(ui.labelManaValue, ui.labelManaIcon);
    m_hoverHelper->addAlias(ui.labelHeroName, ui.labelHeroPortrait);

    // A plain label gets no hover events from Qt unless this attribute is set.
    ui.labelHeroPortrait->setAttribute(Qt::WA_Hover);
    ui.labelHeroName->setAttribute(Qt::WA_Hover);
    ui.labelHeroName->setProperty("popupOffset", QPoint(11, 83));
    ui.labelExperienceValue->setProperty("hoverName", tr("Information about experience"));
    ui.labelExperienceValue->setProperty("popupOffset", QPoint(160, 240));
    ui.labelExperienceValue->setProperty("popupOffsetAnchorVert", "center");
    ui.labelManaValue->setProperty("hoverName", tr("Information about mana"));
    ui.labelManaValue->setProperty("popupOffset", QPoint(310, 240));
    ui.labelManaValue->setProperty("popupOffsetAnchorVert", "center");
    // The two labels are of different classes, and a braced list in a range-for needs a single
    // element type, hence the casts to their common base.
    for (RngLabel* label : {static_cast<RngLabel*>(ui.labelMoraleIcon), static_cast<RngLabel*>(ui.labelLuckIcon)}) {
        m_hoverHelper->addWidgets({label});
        label->setProperty("popupOffset", QPoint(310, 240));
        label->setProperty("popupOffsetAnchorVert", "center");
    }

    // The group is exclusive, so checking one button unchecks the other and the handler needs to
    // read only the compact one: a click on the distant button leaves it unchecked and sends
    // false. The signal used is clicked, which setChecked does not emit, so filling the buttons
    // from the squad in updateHeroAppearence does not send the formation back to the rules.
    auto* formations = new QButtonGroup(this);
    formations->setExclusive(true);
    for (FlatButton* button : {ui.pushButtonUseCompactFormation, ui.pushButtonUseDistantFormation}) {
        button->setCheckable(true);
        formations->addButton(button);
        connect(button, &QPushButton::clicked, this, [this] {
            if (m_squadControl)
                m_squadControl->setFormation(m_ui->pushButtonUseCompactFormation->isChecked());
        });
    }

    for (FlatButton* button : {ui.pushButtonUseDistantFormation, ui.pushButtonUseCompactFormation, ui.pushButtonTacticsDisable,
             ui.pushButtonSplit, ui.pushButtonDeleteHero, ui.pushButtonBag, ui.pushButtonListInfo})
        DialogUtils::setupClickSound(modelsProvider, button);
    ui.pushButtonTacticsDisable->setEnabled(false);
    ui.pushButtonSplit->setEnabled(false);

    ui.pushButtonUseDistantFormation->setProperty("hoverName", tr("Use distant formation"));
    ui.pushButtonUseCompactFormation->setProperty("hoverName", tr("Use compact formation"));
    ui.pushButtonTacticsDisable->setProperty("hoverName", tr("Disable tactics formation"));
    ui.pushButtonSplit->setProperty("hoverName", tr("Split squad"));

    // Hands over the close button that setupUi has already placed. HeroLevelupDialog passes null
    // instead and puts the returned button into its layout itself.
    DialogUtils::makeAcceptButton(modelsProvider, this, ui.pushButtonClose, false);

    // The button is checkable and has already toggled when clicked is emitted, so isChecked gives
    // the new state: checked shows the list on page 1, unchecked the icons on page 0.
    connect(ui.pushButtonListInfo, &QPushButton::clicked, this,
        [this] { m_ui->stackedWidgetStats->setCurrentIndex(m_ui->pushButtonListInfo->isChecked() ? 1 : 0); });
    connect(ui.armyControlWidget, &ArmyControlWidget::showInfo, this, &HeroMainDialog::showInfo);
    connect(ui.armyControlWidget, &ArmyControlWidget::hideInfo, this, &HeroMainDialog::hideInfo);
    connect(ui.artifactPuppetWidget, &ArtifactPuppetWidget::openSpellBook, this, &HeroMainDialog::openSpellBook);

    // Several writers share this one label: the hover helper for the dialog's own widgets, and the
    // three composite widgets for their inner parts.
    m_hoverHelper->setHoverLabel(ui.labelHover);
    ui.primaryStatsWidget->setHoverLabel(ui.labelHover);
    ui.skillsGridWidget->setHoverLabel(ui.labelHover);
    ui.artifactPuppetWidget->setHoverLabel(ui.labelHover);
}

// The card is deleted here, while the dialog is still a complete HeroMainDialog and its members
// are alive. Left to the base class, it would go as a child only after they were gone. Deleting a
// null pointer does nothing, so no check is needed.
HeroMainDialog::~HeroMainDialog()
{
    delete m_infoWidget.data();
}

// The army must not be null and must have a hero, as both are dereferenced here. Only the pointers
// are kept, so the army, the hero and the controls have to stay alive until the next call or the
// end of the dialog. To show another hero, call this again and then refresh.
void HeroMainDialog::setSource(
    const GuiAdventureArmy* army, Core::IAdventureSquadControl* squadControl, Core::IAdventureHeroControl* heroControl)
{
    m_army         = army;
    m_hero         = army->getHero();
    m_squadControl = squadControl;
    m_heroControl  = heroControl;
    m_ui->armyControlWidget->setSource(army->getSquad(), squadControl);
    m_ui->artifactPuppetWidget->setSource(m_hero, heroControl);
    m_ui->parameterWidget->setSource(m_hero->getSource());
    m_ui->ftopMain->setProperty("specialColor", QColor(230, 0, 0, 128));
    // Setting a dynamic property does not schedule a repaint by itself, so the frame is asked for
    // one. The colour is a red at about half opacity, 128 of 255.
    m_ui->ftopMain->update();
    updateGraphics();
}

// Does nothing until setSource has run. Testing the army is enough, because the hero is set
// together with it, and updateHeroAppearence uses both without a check. Call it after each change
// of the rules' state that the dialog should show.
void HeroMainDialog::refresh()
{
    if (!m_army)
        return;
    updateHeroAppearence();
    m_ui->armyControlWidget->refresh();
    m_ui->artifactPuppetWidget->refresh();
    m_ui->parameterWidget->refresh();
}

// Sets the pictures that do not depend on the hero, which is why refresh leaves them out. Each
// icon pointer of the hero dialog set is dereferenced unchecked, so all of them have to be filled
// in the common model before setSource is called.
void HeroMainDialog::updateGraphics()
{
    const UiCommonModel::HeroDialogIcons& icons = m_modelsProvider->ui()->heroDialog;
    Ui&                                   ui    = *m_ui;
    ui.pushButtonUseDistantFormation->setIcon(icons.distantFormation->get());
    ui.pushButtonUseCompactFormation->setIcon(icons.compactFormation->get());
    ui.pushButtonTacticsDisable->setIcon(icons.tactics->get());
    ui.pushButtonSplit->setIcon(icons.split->get());
    ui.pushButtonDeleteHero->setIcon(icons.deleteHero->get());
    ui.pushButtonBag->setIcon(icons.bag->get());
    ui.pushButtonListInfo->setIcon(icons.listInfo->get());
    ui.labelFlagIcon->setPixmap(icons.flag->get());
}

// Copies values from the rules' hero and squad into the widgets and computes nothing but the
// missing experience. The estimated parts are read as they stand, so they must be up to date
// before refresh is called.
void HeroMainDialog::updateHeroAppearence()
{
    Ui&                         ui        = *m_ui;
    const Core::AdventureHero&  hero      = *m_hero->getSource();
    const auto&                 estimated = hero.estimated;
    const Core::AdventureSquad& squad     = m_army->getSource()->squad;
    const GuiHero*              guiHero   = m_hero->getGuiHero();
    const UiCommonModel*        common    = m_modelsProvider->ui();

    const QString name      = m_hero->getName();
    const QString className = m_hero->getClassName();
    ui.labelHeroName->setText(captionTextTemplate.arg(name, tr("Level %1, %2").arg(hero.level).arg(className)));
    // Two cases are kept apart: a hero model without a portrait gives the tile with the hero's
    // name, while no hero model at all gives an empty pixmap that clears the label. The speciality
    // icon below follows the same rule.
    ui.labelHeroPortrait->setPixmap(
        guiHero ? pictureOrName(guiHero->getPortraitLarge(), name, PictureSize::portraitLarge) : QPixmap());
    ui.labelHeroName->setProperty("hoverName", name + ", " + className);
    ui.labelHeroName->setProperty("popupDescr", guiHero ? guiHero->getBio() : QString());
    ui.labelHeroName->setProperty("popupAllowModal", true);

    ui.labelSpecialityIcon->setPixmap(
        guiHero ? pictureOrName(guiHero->getSpecIcon(), guiHero->getSpecName(), PictureSize::icon) : QPixmap());
    ui.labelSpecialityText->setText(captionTextTemplate.arg(tr("Specialization"), guiHero ? guiHero->getSpecName() : QString()));

    // Morale and luck come from the squad's estimate and not from the hero's, together with the
    // details that explain them.
    ui.labelMoraleIcon->setValue(squad.estimated.rngParams.morale);
    ui.labelLuckIcon->setValue(squad.estimated.rngParams.luck);
    ui.labelMoraleIcon->setDetails(squad.estimated.moraleDetails);
    ui.labelLuckIcon->setDetails(squad.estimated.luckDetails);

    ui.primaryStatsWidget->setParams(estimated.primary);

    using Type                                     = Core::HeroPrimaryParamType;
    // For a parameter without an entry, value returns a default one with an empty name and no
    // icon. That is why the icon pointers are tested before get is called on them below.
    const UiCommonModel::PrimaryStat experienceRow = common->primaryStats.value(Type::Experience);
    const UiCommonModel::PrimaryStat manaRow       = common->primaryStats.value(Type::Mana);
    ui.labelExperienceIcon->setPixmap(pictureOrName(
        experienceRow.iconMedium ? experienceRow.iconMedium->get() : QPixmap(), experienceRow.name, PictureSize::statIcon));
    ui.labelManaIcon->setPixmap(
        pictureOrName(manaRow.iconMedium ? manaRow.iconMedium->get() : QPixmap(), manaRow.name, PictureSize::statIcon));

    ui.labelExperienceValue->setText(captionTextTemplate.arg(experienceRow.name, FormatUtils::formatLargeInt(hero.experience)));
    // Each arg fills the lowest marker still open, so the order of the calls is fixed by the
    // description text: level, experience, total for the next level, remainder. The next level is
    // a total counted from zero: with 2500 gathered and 3200 needed, the last value is 700.
    ui.labelExperienceValue->setProperty("popupDescr",
        experienceRow.descr.arg(hero.level)
            .arg(FormatUtils::formatLargeInt(hero.experience))
            .arg(FormatUtils::formatLargeInt(estimated.experienceNextLevel))
            .arg(FormatUtils::formatLargeInt(estimated.experienceNextLevel - hero.experience)));
    ui.labelExperienceValue->setProperty("popupAllowModal", true);
    // Shows current and maximum mana as one value, for example "15/40"; the popup text below takes
    // the same two numbers separately.
    ui.labelManaValue->setText(captionTextTemplate.arg(manaRow.name, QString("%1/%2").arg(hero.mana).arg(estimated.maxMana)));
    ui.labelManaValue->setProperty("popupDescr", manaRow.descr.arg(hero.mana).arg(estimated.maxMana));
    ui.labelManaValue->setProperty("popupAllowModal", true);

    // Without a skills model the grid is not touched and keeps what it showed before.
    if (m_hero->getSkillsEditModel())
        ui.skillsGridWidget->setParams(m_hero);

    // Both calls are needed. In an exclusive group Qt ignores unchecking the checked button, so
    // when the squad changes from compact to distant the first call has no effect and the second
    // one, checking the distant button, does the switch. In the other direction the first call
    // does it all.
    ui.pushButtonUseCompactFormation->setChecked(squad.useCompactFormation);
    ui.pushButtonUseDistantFormation->setChecked(!squad.useCompactFormation);
}

// Replaces any open card with one for the given stack; a null stack is ignored and leaves the open
// card alone. The new card is stored in m_infoWidget before it is shown, so that hideInfo and the
// destructor can reach it while it is on screen.
void HeroMainDialog::showInfo(const GuiAdventureStack* stack, bool modal)
{
    if (!stack)
        return;
    auto* card = new UnitInfoWidget(nullptr, stack->getSource(), m_modelsProvider, modal, this);
    delete m_infoWidget.data();
    m_infoWidget = card;
    connect(card, &UnitInfoWidget::deleteStack, this, &HeroMainDialog::deleteStack);
    // Places the card by the stack's slot, 66 pixels for each: slot 3 gives x = 188, slot 0 gives
    // -10. Subtracting the height keeps the lower edge at y = 470 for cards of any size, so a card
    // 300 high starts at 170. The size hint is used because the card has not been shown yet. The
    // point is in dialog coordinates and is mapped to the screen before the card is moved.
    const QPoint local(stack->getSource()->squadIndex * 66 - 10, 470 - card->sizeHint().height());
    DialogUtils::moveWidgetWithinVisible(card, mapToGlobal(local));
    // A modal card runs its own event loop inside exec, so deleteStack can be called before exec
    // returns. Nothing reads the stack after this point, and added code should not do so either.
    if (modal)
        card->exec();
    else
        card->show();
}

// Ends only a non-modal card; a modal one stays until the player closes it. The card disappears at
// once but is deleted later from the event loop, so this may be called while one of its events is
// being handled. The pointer is cleared first, which makes a second call return at the top.
void HeroMainDialog::hideInfo()
{
    if (!m_infoWidget || m_infoWidget->isShowModal())
        return;
    UnitInfoWidget* card = m_infoWidget;
    card->hide();
    m_infoWidget = nullptr;
    card->deleteLater();
}

// Passes the card's request on to the rules and changes no widget itself. Only the action's type
// and source stack are filled in; its other fields keep their defaults. Without a squad control
// the request is dropped.
void HeroMainDialog::deleteStack(const Core::AdventureStack* stack)
{
    if (!m_squadControl)
        return;
    Core::IAdventureSquadControl::StackAction action;
    action.type = Core::IAdventureSquadControl::StackAction::Type::DeleteStack;
    action.from = stack;
    m_squadControl->stackAction(action);
}

// Needs a hero from setSource, as m_hero is used unchecked. The spell list is copied, so a new
// estimate made while the book is open does not change the list it was given. The copy is declared
// before the book and therefore outlives it. The call blocks until the book is closed.
void HeroMainDialog::openSpellBook()
{
    const Core::AdventureHero&                           hero   = *m_hero->getSource();
    const std::vector<Core::AdventureHero::SpellDetails> spells = hero.estimated.spells;
    SpellBookDialog                                      book(spells, m_modelsProvider, hero.mana, false, false, this);
    book.exec();
}

}
