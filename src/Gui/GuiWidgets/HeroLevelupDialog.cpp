/*
 * Turns the rules' result of one gained level into names and pictures and shows them in a
 * window-modal dialog that can be refilled for the next level. The lookups in the library models
 * happen first, in decisionFor; setInfo then only copies the finished values into widgets. The
 * constructor builds room for two skill buttons once, and setInfo shows two, one or none of them.
 * The button clicks, setInfo and reject all write one shared choice index, which the caller reads
 * back. The constructor leaves the headings without text, so setInfo has to run before the dialog
 * is shown.
 */
#include "HeroLevelupDialog.hpp"

#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "FlatButton.hpp"
#include "GuiAdventureHero.hpp"
#include "GuiHero.hpp"
#include "GuiSkill.hpp"
#include "LibraryModelsProvider.hpp"
#include "PixmapFit.hpp"
#include "RecordListModels.hpp"
#include "UiCommonModel.hpp"

#include "Records/LibrarySecondarySkill.hpp"

#include <QtGui/QIcon>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <array>

namespace Zarovia::Gui {

namespace {

// The heading takes the spare width but keeps the label's own vertical policy. Its minimum height
// comes from the enlarged font, not from the text: a font 18 pixels high gives 23, so a heading
// without text still holds its row open.
DarkFrameLabel* makeHeading(QWidget* parent)
{
    auto* label = new DarkFrameLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(5);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + 2);
    font.setWeight(75);
    label->setFont(font);
    label->setMinimumHeight(QFontMetrics(font).height() + 5);
    label->setSizePolicy(QSizePolicy::Expanding, label->sizePolicy().verticalPolicy());
    return label;
}

}

// The widgets are children of the dialog, which deletes them; the pointers here own nothing. The
// two arrays hold the same buttons and labels as the numbered fields, so that a choice can be
// reached by its index. The index and the count describe the latest setInfo only.
struct HeroLevelupDialog::Impl {
    QLabel*                    titleLabel      = nullptr;
    DarkFrameLabelIcon*        portraitLabel   = nullptr;
    QLabel*                    levelLabel      = nullptr;
    DarkFrameLabelIcon*        statIconLabel   = nullptr;
    QLabel*                    statLabel       = nullptr;
    QLabel*                    choiceTextLabel = nullptr;
    FlatButton*                choiceButton1   = nullptr;
    QLabel*                    choiceLabel1    = nullptr;
    QLabel*                    orLabel         = nullptr;
    FlatButton*                choiceButton2   = nullptr;
    QLabel*                    choiceLabel2    = nullptr;
    FlatButton*                acceptButton    = nullptr;
    FlatLabelIcon*             leftIconLabel   = nullptr;
    FlatLabelIcon*             rightIconLabel  = nullptr;
    int                        choiceIndex     = 0;
    int                        choiceCount     = 0;
    std::array<FlatButton*, 2> choiceButtons{};
    std::array<QLabel*, 2>     choiceLabels{};
};

HeroLevelupDialog::LevelUpDecision HeroLevelupDialog::decisionFor(
    const LibraryModelsProvider* provider, const GuiAdventureHero& hero, const Core::AdventureEstimation::LevelUpResult& result)
{
    const UiCommonModel* common   = provider->ui();
    // Gives a null pixmap both for a parameter without an entry and for an entry without a
    // picture, so callers need no checks of their own and can hand the result to pictureOrName.
    const auto           statIcon = [common](Core::HeroPrimaryParamType type, bool large) {
        const auto it = common->primaryStats.find(type);
        if (it == common->primaryStats.end())
            return QPixmap();
        const IAsyncPixmapPtr& pixmap = large ? it->iconLarge : it->iconMedium;
        return pixmap ? pixmap->get() : QPixmap();
    };
    LevelUpDecision decision;
    decision.heroName      = hero.getName();
    decision.heroClassName = hero.getClassName();
    const GuiHero* guiHero = hero.getGuiHero();
    decision.heroPortrait =
        pictureOrName(guiHero ? guiHero->getPortraitLarge() : QPixmap(), decision.heroName, PictureSize::portraitLarge);
    const Core::HeroPrimaryParamType experience = Core::HeroPrimaryParamType::Experience;
    decision.statIcon =
        pictureOrName(statIcon(experience, true), common->primaryStats.value(experience).name, PictureSize::statIcon);
    const auto stat   = common->primaryStats.find(result.primarySkillUpgrade);
    decision.statName = stat != common->primaryStats.end() ? stat->name : QString();
    // The side icon is the medium picture and gets no naming tile: when it is missing, the pixmap
    // stays null. The grown stat is still named in text through statName.
    decision.sideIcon = statIcon(result.primarySkillUpgrade, false);
    decision.level    = result.newLevel;
    for (size_t i = 0; i < result.choices.size(); ++i) {
        const GuiSkill* skill = provider->skills()->find(result.choices[i]);
        // The levels are matched to the choices by position. A list of levels shorter than the
        // choices is tolerated: with two choices and one level, the second choice is treated as
        // level 0.
        const int       level = i < result.choiceLevels.size() ? result.choiceLevels[i] : 0;
        // A skill without a model is named by its id from the rules record, so the entries of
        // result.choices must not be null.
        const QString   name  = skill ? skill->getName() : QString::fromStdString(result.choices[i]->id);
        decision.choices.append({name, GuiSkill::getSkillLevelName(level),
            pictureOrName(skill ? skill->getIconMedium(level) : QPixmap(), name, PictureSize::icon)});
    }
    return decision;
}

HeroLevelupDialog::HeroLevelupDialog(const LibraryModelsProvider* provider, QWidget* parent)
    : QDialog(parent)
    , m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    setWindowModality(Qt::WindowModal);
    DialogUtils::commonDialogSetup(this);
    QVBoxLayout* content = DialogUtils::makeMainDialogFrame(this, false);
    content->setContentsMargins(10, 15, 10, 10);

    d.titleLabel = makeHeading(this);
    content->addWidget(d.titleLabel);

    auto* pictures   = new QHBoxLayout;
    d.leftIconLabel  = new FlatLabelIcon(this);
    d.portraitLabel  = new DarkFrameLabelIcon(this);
    d.rightIconLabel = new FlatLabelIcon(this);
    pictures->addSpacing(40);
    pictures->addWidget(d.leftIconLabel);
    pictures->addSpacing(40);
    pictures->addWidget(d.portraitLabel);
    pictures->addSpacing(40);
    pictures->addWidget(d.rightIconLabel);
    pictures->addSpacing(40);
    content->addLayout(pictures);

    d.levelLabel = makeHeading(this);
    content->addWidget(d.levelLabel);

    auto* stat      = new QHBoxLayout;
    d.statIconLabel = new DarkFrameLabelIcon(this);
    stat->addStretch();
    stat->addWidget(d.statIconLabel);
    stat->addStretch();
    content->addLayout(stat);

    d.statLabel = makeHeading(this);
    content->addWidget(d.statLabel);

    d.choiceTextLabel = new QLabel(this);
    QFont textFont    = d.choiceTextLabel->font();
    textFont.setPointSize(textFont.pointSize() + 2);
    textFont.setWeight(50);
    d.choiceTextLabel->setFont(textFont);
    d.choiceButton1 = new FlatButton(this);
    d.choiceLabel1  = new QLabel(this);
    d.orLabel       = new QLabel(tr("or"), this);
    d.choiceButton2 = new FlatButton(this);
    d.choiceLabel2  = new QLabel(this);
    for (FlatButton* button : {d.choiceButton1, d.choiceButton2}) {
        button->setFixedSize(42, 42);
        button->setBorderWidth(1, true);
    }
    QFont orFont = d.orLabel->font();
    orFont.setPointSize(orFont.pointSize() + 3);
    orFont.setWeight(75);
    d.orLabel->setFont(orFont);
    for (QLabel* label : {d.choiceTextLabel, d.choiceLabel1, d.orLabel, d.choiceLabel2})
        label->setAlignment(Qt::AlignCenter);
    content->addWidget(d.choiceTextLabel);

    auto* choices = new QHBoxLayout;
    choices->addStretch();
    // The first pass adds the left column, the second adds the "or" and then the right column,
    // which puts the word between them. The spacing above it and the stretch below keep it near
    // the top, beside the buttons and not the labels.
    for (int i = 0; i < 2; ++i) {
        if (i == 1) {
            auto* middle = new QVBoxLayout;
            middle->addSpacing(10);
            middle->addWidget(d.orLabel);
            middle->addStretch();
            choices->addLayout(middle);
        }
        auto* column    = new QVBoxLayout;
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addStretch();
        buttonRow->addWidget(i == 0 ? d.choiceButton1 : d.choiceButton2);
        buttonRow->addStretch();
        column->addLayout(buttonRow);
        column->addWidget(i == 0 ? d.choiceLabel1 : d.choiceLabel2);
        choices->addLayout(column);
    }
    choices->addStretch();
    content->addLayout(choices);

    auto* bottom   = new QHBoxLayout;
    d.acceptButton = DialogUtils::makeAcceptButton(provider, this, nullptr, true);
    // Keyboard focus stays off the accept button, so setInfo alone decides whether focus starts on
    // a skill button or on the dialog itself.
    d.acceptButton->setFocusPolicy(Qt::NoFocus);
    bottom->addStretch();
    bottom->addWidget(d.acceptButton);
    content->addLayout(bottom);

    d.choiceButtons = {d.choiceButton1, d.choiceButton2};
    d.choiceLabels  = {d.choiceLabel1, d.choiceLabel2};
    // Both handlers capture i or this by value and work through m_impl, so they stay valid for
    // every later setInfo.
    for (int i = 0; i < 2; ++i) {
        FlatButton* button = d.choiceButtons[size_t(i)];
        DialogUtils::setupClickSound(provider, button);
        connect(button, &QPushButton::clicked, this, [this, i] {
            m_impl->choiceIndex = i;
            m_impl->acceptButton->setEnabled(true);
        });
        // A double click accepts without the accept button. It passes no index of its own and
        // relies on the one the clicked handler has stored.
        connect(button, &FlatButton::doubleClicked, this, [this] { accept(); });
    }
}

// Defined here, where Impl is complete, because the unique_ptr in the header cannot delete an
// incomplete type.
HeroLevelupDialog::~HeroLevelupDialog() = default;

void HeroLevelupDialog::setInfo(const LevelUpDecision& decision)
{
    Impl& d = *m_impl;
    d.titleLabel->setText(tr("%1 is getting to new level.").arg(decision.heroName));
    setLabelPixmap(d.leftIconLabel, decision.sideIcon);
    setLabelPixmap(d.rightIconLabel, decision.sideIcon);
    setLabelPixmap(d.portraitLabel, decision.heroPortrait);
    d.levelLabel->setText(
        tr("%1 now at the level %2, %3").arg(decision.heroName).arg(decision.level).arg(decision.heroClassName));
    setLabelPixmap(d.statIconLabel, decision.statIcon);
    d.statLabel->setText(tr("%1 +1").arg(decision.statName));
    // The count selects one of the three branches below. Each must set visibility, the accept
    // button and the index again, since the widgets still carry the state of the previous level.
    d.choiceCount = int(decision.choices.size());
    d.orLabel->setVisible(d.choiceCount == 2);

    auto fillChoice = [&d](int i, const SkillChoice& choice) {
        d.choiceButtons[size_t(i)]->setIcon(QIcon(choice.icon));
        d.choiceButtons[size_t(i)]->setText(choice.name);
        d.choiceButtons[size_t(i)]->setVisible(true);
        d.choiceLabels[size_t(i)]->setText(QString("%1<br>%2").arg(choice.levelName, choice.name));
        d.choiceLabels[size_t(i)]->setVisible(true);
    };
    if (d.choiceCount == 2) {
        const SkillChoice& first  = decision.choices[0];
        const SkillChoice& second = decision.choices[1];
        // All four texts go in through one arg call, which fills the markers at once. With chained
        // calls, a "%3" inside a skill name would be taken for a marker.
        d.choiceTextLabel->setText(
            tr("Your hero could learn<br> %1 %2 <br>or %3 %4.").arg(first.levelName, first.name, second.levelName, second.name));
        fillChoice(0, first);
        fillChoice(1, second);
        d.acceptButton->setEnabled(false);
        // The choice of an earlier level does not count for this one.
        d.choiceIndex = -1;
        // With focus on the dialog, neither skill looks preselected and the space bar presses
        // neither of them.
        setFocus(Qt::OtherFocusReason);
    } else if (d.choiceCount == 1) {
        const SkillChoice& only = decision.choices[0];
        d.choiceTextLabel->setText(tr("Your hero learning<br> %1 %2.").arg(only.levelName, only.name));
        fillChoice(0, only);
        d.choiceButton2->setVisible(false);
        d.choiceLabel2->setVisible(false);
        d.acceptButton->setEnabled(true);
        // A single skill needs no click: index 0 is already its place in the list, and accepting
        // is possible at once.
        d.choiceIndex = 0;
        d.choiceButton1->setFocus(Qt::OtherFocusReason);
    } else {
        d.choiceTextLabel->setText(QString());
        for (int i = 0; i < 2; ++i) {
            d.choiceButtons[size_t(i)]->setVisible(false);
            d.choiceLabels[size_t(i)]->setVisible(false);
        }
        d.acceptButton->setEnabled(true);
        // The index is 0 here as well, so on its own it does not prove that a skill was offered.
        d.choiceIndex = 0;
    }
}

int HeroLevelupDialog::getChoiceIndex() const
{
    return m_impl->choiceIndex;
}

// The base accept is deliberately not called: it would hide the dialog and set its result. For the
// same reason exec would not return on this call; the owner has to react to the signal and hide
// the dialog.
void HeroLevelupDialog::accept()
{
    emit accepted();
}

// Qt also routes the Escape key here, so that key does not close the dialog by itself either. With
// one choice or none the index stays 0, and only the signal tells a rejection from an acceptance.
void HeroLevelupDialog::reject()
{
    // A rejected choice between skills chooses none.
    if (m_impl->choiceCount >= 2)
        m_impl->choiceIndex = -1;
    emit rejected();
}

}
