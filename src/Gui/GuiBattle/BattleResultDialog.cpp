/*
 * Builds the dialog shown after a battle and paints the rows of lost units in it. The constructor
 * creates and arranges all widgets once without any results and keeps pointers to the changing
 * ones in Impl. setResultInfo then fills them and picks the movie and music, and showEvent starts
 * both, so the results have to be set before the dialog is shown. Index 0 stands for the attacker
 * on the left and index 1 for the defender on the right, in the labels as well as in the data.
 */
#include "BattleResultDialog.hpp"

#include "DarkFrame.hpp"
#include "DialogUtils.hpp"
#include "FlatButton.hpp"
#include "FormatUtils.hpp"
#include "IMusicBox.hpp"
#include "LibraryModelsProvider.hpp"
#include "UiCommonModel.hpp"

#include <QtGui/QMovie>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFrame>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace Zarovia::Gui {

CasualtiesWidget::CasualtiesWidget(QWidget* parent)
    : QWidget(parent)
{
    // The height is split in paintEvent: 40 pixels for the framed panel with the portraits and 20
    // below it for the counts. Change both together.
    setFixedHeight(60);
    setProperty("borderStyle", "commonDark");
    setProperty("fill", true);
}

CasualtiesWidget::~CasualtiesWidget() = default;

// Keeps its own copy of the list and schedules a repaint. All positions are worked out anew in
// paintEvent, so there is no layout to refresh here.
void CasualtiesWidget::setCasualties(const Casualties& casualties)
{
    m_casualties = casualties;
    update();
}

// Draws the frame, then either "None" or a centred row of portraits with their counts.
void CasualtiesWidget::paintEvent(QPaintEvent*)
{
    QPainter          painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    // Leaves the lowest 20 pixels outside the frame, as the counts are written there.
    frame.rect       = rect().adjusted(0, 0, 0, -20);
    frame.frameShape = QFrame::Panel;
    frame.lineWidth  = 2;
    style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, this);

    const int width = rect().adjusted(0, 0, -1, -1).width();
    if (m_casualties.isEmpty()) {
        const QString      text = tr("None");
        const QFontMetrics metrics(font());
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(width / 2 - metrics.horizontalAdvance(text) / 2, metrics.height() / 2 + 19, text);
        return;
    }

    QFont countFont = font();
    countFont.setPixelSize(12);
    countFont.setStyleStrategy(QFont::StyleStrategy(countFont.styleStrategy() | QFont::NoSubpixelAntialias));
    painter.setFont(countFont);
    const QFontMetrics metrics(countFont);
    int                widest = 0;
    for (const Casualty& casualty : m_casualties)
        widest = std::max(widest, metrics.horizontalAdvance(QString::number(casualty.count)));
    // A column is 32 pixels wide with a gap of 10. If the widest count needs more than 32, all
    // gaps grow by the excess, so neighbouring numbers don't run together.
    const int extra = widest > 32 ? widest - 32 : 0;
    const int n     = int(m_casualties.size());
    // Starts the row so that it is centred. With three units, a widest count of 40 and a width of
    // 400, extra is 8, the row takes 2 * 18 + 3 * 32 = 132 pixels, and x starts at 200 - 66 = 134.
    int       x     = width / 2 - ((n - 1) * (extra + 10) + n * 32) / 2;
    for (const Casualty& casualty : m_casualties) {
        painter.drawPixmap(x, 3, casualty.portrait);
        const QString count = QString::number(casualty.count);
        // Centres the number under the portrait by its real width, so a count wider than the
        // portrait sticks out equally on both sides.
        const QPoint  at(x + casualty.portrait.width() / 2 - metrics.horizontalAdvance(count) / 2, metrics.height() + 39);
        // The count stands under the strip, on the dialog's own background: a dark plate keeps it
        // readable in either colour.
        const QRect text = metrics.tightBoundingRect(count).translated(at);
        painter.fillRect(text.adjusted(-3, -2, 3, 2), QColor(0, 0, 0, 190));
        painter.setPen(casualty.highlight ? Qt::red : Qt::white);
        painter.drawText(at, count);
        // The 42 is the column of 32 plus the gap of 10, and must match the sum used for the
        // starting x.
        x += extra + 42;
    }
}

// The widgets are raw pointers because Qt's parent chain owns them. The music is a shared pointer,
// so the dialog keeps its sound alive until other results replace it or the dialog goes.
struct BattleResultDialog::Impl {
    const LibraryModelsProvider* modelsProvider = nullptr;
    struct Side {
        QLabel*           portrait   = nullptr;
        QLabel*           name       = nullptr;
        QLabel*           status     = nullptr;
        CasualtiesWidget* casualties = nullptr;
    };
    Side                                         sides[2];
    QLabel*                                      movieLabel = nullptr;
    // Null when the chosen presentation has no movie, which showEvent has to check.
    QMovie*                                      movie      = nullptr;
    QLabel*                                      message    = nullptr;
    std::shared_ptr<const Sound::ISoundResource> music;
};

namespace {

// Enlarges the label's own default font by extraPoints, so the titles follow the application's
// font size: a default of 9 points with 3 extra gives 12.
QLabel* boldTitle(const QString& text, int extraPoints, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font  = label->font();
    font.setWeight(75);
    font.setPointSize(font.pointSize() + extraPoints);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Aligns the text to the outer edge of its side. The margin has to be set first, since the minimum
// height is worked out from it. A minimumWidth of 0 leaves the width to the layout.
void setOutcomeLabel(QLabel* label, bool left, int minimumWidth)
{
    label->setMargin(5);
    label->setAlignment((left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    // The margin and the frame go round the text: any lower and the text is cut. A dialog taller
    // than two thirds of the screen opens at its minimum height.
    const int around = 2 * (label->margin() + label->frameWidth());
    label->setMinimumHeight(label->fontMetrics().height() + std::max(5, around));
    if (minimumWidth > 0)
        label->setMinimumWidth(minimumWidth);
}

}

BattleResultDialog::BattleResultDialog(const LibraryModelsProvider* modelsProvider, QWidget* parent)
    : QDialog(parent)
    , m_impl(std::make_unique<Impl>())
{
    m_impl->modelsProvider = modelsProvider;
    DialogUtils::commonDialogSetup(this);
    QVBoxLayout* main = DialogUtils::makeMainDialogFrame(this, false);
    main->setContentsMargins(10, 15, 10, 10);
    // The layout's parent is the decorated frame, and the labels are created as its children, not
    // directly under the dialog.
    QWidget* frame = main->parentWidget();

    // Both sides' widgets are made before any are laid out, because the middle column built below
    // needs the two name labels together.
    for (int i = 0; i < 2; ++i) {
        Impl::Side& side = m_impl->sides[i];
        side.portrait    = new DarkFrameLabel(frame);
        side.name        = new DarkFrameLabel(frame);
        side.status      = new DarkFrameLabel(frame);
        side.casualties  = new CasualtiesWidget(frame);
        setOutcomeLabel(side.name, i == 0, 0);
        setOutcomeLabel(side.status, i == 0, 90);
    }

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(3);
    for (int i = 0; i < 2; ++i) {
        Impl::Side& side   = m_impl->sides[i];
        auto*       column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* portraitRow = new QHBoxLayout;
        // The stretch goes on the inner side, which pushes the attacker's portrait to the left
        // edge and the defender's to the right.
        if (i == 1)
            portraitRow->addStretch();
        portraitRow->addWidget(side.portrait);
        if (i == 0)
            portraitRow->addStretch();
        column->addLayout(portraitRow);
        column->addWidget(side.status);
        column->addStretch();
        // The middle column with names and movie is added in the second pass, before the
        // defender's own column, so the order from left to right is attacker, middle, defender.
        if (i == 1) {
            auto* middle = new QVBoxLayout;
            middle->setContentsMargins(0, 0, 0, 0);
            middle->setSpacing(10);
            auto* names = new QHBoxLayout;
            names->setContentsMargins(0, 0, 0, 0);
            names->setSpacing(10);
            names->addWidget(m_impl->sides[0].name, 1);
            names->addWidget(m_impl->sides[1].name, 1);
            middle->addLayout(names);
            m_impl->movieLabel = new QLabel(frame);
            m_impl->movieLabel->setFrameStyle(QFrame::NoFrame);
            // The fixed size keeps the place of the movie even if none is set, so the layout is
            // the same for every result.
            m_impl->movieLabel->setFixedSize(256, 120);
            middle->addWidget(m_impl->movieLabel);
            top->addSpacing(2);
            top->addLayout(middle);
        }
        top->addLayout(column);
    }
    main->addLayout(top);

    auto* block = new QVBoxLayout;
    block->setContentsMargins(20, 0, 20, 20);
    auto* messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(20, 5, 20, 5);
    m_impl->message = new DarkFrameLabel(frame);
    m_impl->message->setAlignment(Qt::AlignCenter);
    m_impl->message->setMargin(15);
    // Reserves room for four lines of text, so that a short message doesn't shrink the box.
    m_impl->message->setMinimumHeight(4 * m_impl->message->fontMetrics().height() + 5);
    messageRow->addWidget(m_impl->message);
    block->addLayout(messageRow);
    block->addWidget(boldTitle(FormatUtils::prepareDescription(tr("{Battlefield casualties}")), 3, frame));
    block->addWidget(boldTitle(tr("Attacker"), 2, frame));
    block->addWidget(m_impl->sides[0].casualties);
    block->addSpacing(15);
    block->addWidget(boldTitle(tr("Defender"), 3, frame));
    block->addWidget(m_impl->sides[1].casualties);
    main->addLayout(block);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DialogUtils::makeRejectButton(modelsProvider, this, nullptr));
    auto* question = new QLabel(tr("Save battle results?"), frame);
    QFont font     = question->font();
    font.setPointSize(font.pointSize() + 2);
    font.setWeight(50);
    question->setFont(font);
    question->setAlignment(Qt::AlignCenter);
    // The stretch factor lets the question take all spare width and keeps the two buttons at the
    // outer ends.
    bottom->addWidget(question, 1);
    bottom->addWidget(DialogUtils::makeAcceptButton(modelsProvider, this, nullptr, true));
    main->addLayout(bottom);
}

BattleResultDialog::~BattleResultDialog() = default;

// Can be called again with other results, as each label, list, movie and sound is replaced. It
// starts nothing itself; playback waits for showEvent.
void BattleResultDialog::setResultInfo(const ResultInfo& info)
{
    for (int i = 0; i < 2; ++i) {
        const SideInfo& side   = info.sides[size_t(i)];
        Impl::Side&     labels = m_impl->sides[i];
        labels.portrait->setPixmap(side.portrait);
        labels.status->setText(side.isWinner ? tr("Winner") : tr("Loser"));
        labels.name->setText(side.name);
        labels.casualties->setCasualties(side.losses);
    }
    if (m_impl->movie) {
        // The label still refers to the old movie until setMovie is called below, so deletion is
        // put off to the event loop.
        m_impl->movie->deleteLater();
        m_impl->movie = nullptr;
    }
    const UiCommonModel::ResultMedia& media =
        info.goodResult ? m_impl->modelsProvider->ui()->victory : m_impl->modelsProvider->ui()->defeat;
    // The movie is requested with the dialog as its argument, and only if the resource exists.
    // Otherwise the pointer stays null.
    if (media.movie && media.movie->exists())
        m_impl->movie = media.movie->get(this);
    // Also called with null, which makes QLabel drop the movie of an earlier result.
    m_impl->movieLabel->setMovie(m_impl->movie);
    m_impl->music = media.music;
    m_impl->message->setText(info.mainText);
}

// Starts the movie and music on each show event, and skips whichever the result doesn't have.
void BattleResultDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_impl->movie)
        m_impl->movie->start();
    if (m_impl->music)
        m_impl->music->play();
}

}
