/*
 * Shows a kingdom's stock, daily income and date as one row of labels, finding each resource by
 * name among the kingdom's records. The constructor builds the rows once, and a row's index ties
 * together its label, its icon position and its name in resourceIds, so these must stay in step.
 * Filling the icons and filling the texts are independent of each other and can happen in either
 * order.
 */
#include "AdventureKingdomStatusWidget.hpp"

#include "DarkFrame.hpp"

#include "Records/LibraryResource.hpp"
#include "Rules/AdventureKingdom.hpp"

#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include <array>
#include <string>

namespace Zarovia::Gui {

namespace {

constexpr int s_rows = 7;

// The amount of the resource; of two records that name it, the one with the smaller id.
int amountOf(const Core::ResourceAmount& amount, const QString& resource)
{
    // Keeping the id chosen so far makes the result independent of the order of the data: with
    // "a.gold" at 5 and "b.gold" at 9 it is 5, whichever comes first. Without a match it stays 0.
    const std::string* chosen = nullptr;
    int                result = 0;
    for (const auto& [record, value] : amount.data) {
        if (!record || !AdventureKingdomStatusWidget::namesResource(QString::fromStdString(record->id), resource))
            continue;
        if (!chosen || record->id < *chosen) {
            chosen = &record->id;
            result = value;
        }
    }
    return result;
}

}

struct AdventureKingdomStatusWidget::Impl {
    struct Row {
        DarkFrameLabel* value = nullptr;
        QLabel*         icon  = nullptr;
    };
    std::array<Row, s_rows> rows;
    // Points into rows, so that array must not be replaced by a container that moves its elements.
    QList<Row*>             rowList;
    QStringList             resourceIds{"wood", "mercury", "ore", "sulfur", "crystal", "gems", "gold"};
    QLabel*                 dateLabel = nullptr;
};

AdventureKingdomStatusWidget::AdventureKingdomStatusWidget(QWidget* parent)
    : QWidget(parent)
    , m_impl(std::make_unique<Impl>())
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < s_rows; ++i) {
        Impl::Row& row = m_impl->rows[size_t(i)];
        row.value      = new DarkFrameLabel(this);
        row.value->setAlignment(Qt::AlignLeft);
        row.value->setIndent(30);
        row.value->setFixedWidth(i == s_rows - 1 ? 120 : 80);
        layout->addWidget(row.value);
        row.value->setProperty("fill", false);
        row.icon = new QLabel(this);
        row.icon->setFixedSize(24, 24);
        // The icon lies over its label, outside the layout, and covers 24 pixels from x = 3,
        // within the label's indent of 30. The step of 86 is a label's width of 80 plus a gap of
        // 6, so a change of width needs a change here.
        row.icon->move(3 + 86 * i, -2);
        m_impl->rowList.append(&row);
    }
    layout->addStretch(1);
    m_impl->dateLabel = new QLabel(this);
    layout->addWidget(m_impl->dateLabel);
    layout->addSpacing(10);
}

AdventureKingdomStatusWidget::~AdventureKingdomStatusWidget() = default;

bool AdventureKingdomStatusWidget::namesResource(const QString& recordId, const QString& resource)
{
    // The dot is part of the match, so "driftwood" does not name "wood".
    return recordId == resource || recordId.endsWith(QLatin1Char('.') + resource);
}

void AdventureKingdomStatusWidget::setResourceIcons(const QMap<QString, QPixmap>& icons)
{
    for (int i = 0; i < s_rows; ++i) {
        // Starts out null for each row, so a resource without a match loses the icon it had
        // before. Of several matching keys the first in key order wins.
        QPixmap icon;
        for (auto it = icons.begin(); it != icons.end(); ++it) {
            if (namesResource(it.key(), m_impl->resourceIds[i])) {
                icon = it.value();
                break;
            }
        }
        m_impl->rowList[i]->icon->setPixmap(icon);
    }
}

void AdventureKingdomStatusWidget::update(const Core::AdventureKingdom& kingdom)
{
    for (int i = 0; i < s_rows; ++i) {
        const QString& resource = m_impl->resourceIds[i];
        const int      amount   = amountOf(kingdom.currentResources, resource);
        const int      income   = amountOf(kingdom.dayIncome, resource);
        QString        text     = QString("<b>%1</b>").arg(amount);
        // Income of zero or less is left out: a stock of 5 reads "5", with an income of 2 it reads
        // "5 (+2)".
        if (income > 0)
            text += QString(" (+%1)").arg(income);
        m_impl->rowList[i]->value->setText(text);
    }
    m_impl->dateLabel->setText(tr("Month: %1, Week: %2, Day: %3").arg(kingdom.month).arg(kingdom.week).arg(kingdom.day));
}

void AdventureKingdomStatusWidget::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(0, 0, -1, -1), QColor(230, 0, 0, 100));
    }
    QWidget::paintEvent(event);
}

}
