/*
 * Edits six percentages in min and max pairs through rows that each couple a slider with a spin
 * box. A change in either control ends up in both, is announced through dataChanged, and may then
 * move the partner row so that the minimum does not exceed the maximum. The settings record is
 * attached with setUserSettings, shown by updateUI and written back by save; moving a row leaves
 * the record as it is, while the reset button writes defaults to it at once. Without a record,
 * showing, saving and resetting do nothing.
 */
#include "TemplateDifficultyWidget.hpp"

#include "Model/ZRRngTemplate.hpp"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QSpinBox>

#include <array>

namespace Zarovia {

SliderSpinWidget::SliderSpinWidget(QWidget* parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_spin(new QSpinBox(this))
    , m_slider(new QSlider(Qt::Horizontal, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    layout->addWidget(m_slider);
    layout->addWidget(m_spin);
    // The spin box is set before the signal goes out, because listeners read getValue, which asks
    // the spin box. The two controls call each other, but setting a value they already hold emits
    // nothing, so the exchange stops: a spin box change to 120 moves the slider, which sets 120
    // again and emits dataChanged once.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_spin->setValue(value);
        emit dataChanged();
    });
    connect(m_spin, qOverload<int>(&QSpinBox::valueChanged), m_slider, &QSlider::setValue);
}

void SliderSpinWidget::setLabel(const QString& text, int minimumWidth)
{
    m_label->setText(text);
    m_label->setMinimumWidth(minimumWidth);
}

void SliderSpinWidget::setMinMax(int minimum, int maximum)
{
    // A value outside the new range is clamped, so this can already emit dataChanged: with 10 to
    // 400, a slider at 0 jumps to 10.
    m_slider->setRange(minimum, maximum);
    m_spin->setRange(minimum, maximum);
}

void SliderSpinWidget::setValue(int value)
{
    m_slider->setValue(value);
    m_spin->setValue(value);
}

int SliderSpinWidget::getValue() const
{
    return m_spin->value();
}

namespace {

using Difficulty = ZRRngUserSettings::Difficulty;

// Ties one row to one field of the record through a member pointer, so loading and saving need no
// code per field. In the table a minimum must stand at an even index with its maximum right after
// it, both with the same limits, since the constructor pairs entries i and i + 1.
struct Row {
    const char* name;
    const char* label;
    int         minimum;
    int         maximum;
    int32_t Difficulty::*member;
};

// In the order of the record's members.
const std::array<Row, 6> s_rows{{
    {"sliderMinGuard", QT_TRANSLATE_NOOP("TemplateDifficultyWidget", "Min guard multiply %"), 10, 400,
        &Difficulty::m_minGuardsPercent},
    {"sliderMaxGuard", QT_TRANSLATE_NOOP("TemplateDifficultyWidget", "Max guard multiply %"), 10, 400,
        &Difficulty::m_maxGuardsPercent},
    {"sliderMinArmy", QT_TRANSLATE_NOOP("TemplateDifficultyWidget", "Min army value multiply %"), 0, 300,
        &Difficulty::m_minArmyPercent},
    {"sliderMaxArmy", QT_TRANSLATE_NOOP("TemplateDifficultyWidget", "Max army value multiply %"), 0, 300,
        &Difficulty::m_maxArmyPercent},
    {"sliderMinGold", QT_TRANSLATE_NOOP("TemplateDifficultyWidget", "Min gold value multiply %"), 0, 300,
        &Difficulty::m_minGoldPercent},
    {"sliderMaxGold", QT_TRANSLATE_NOOP("TemplateDifficultyWidget", "Max gold value multiply %"), 0, 300,
        &Difficulty::m_maxGoldPercent},
}};

QString difficultyText(const char* text)
{
    return QCoreApplication::translate("TemplateDifficultyWidget", text);
}

// Moving the minimum up pushes the maximum, moving the maximum down pulls the minimum.
void pair(SliderSpinWidget* minimum, SliderSpinWidget* maximum)
{
    // With 100 and 100, raising the minimum to 120 sets the maximum to 120, whose own handler then
    // finds nothing to correct, so the calls end.
    QObject::connect(minimum, &SliderSpinWidget::dataChanged, maximum, [minimum, maximum] {
        if (maximum->getValue() < minimum->getValue())
            maximum->setValue(minimum->getValue());
    });
    QObject::connect(maximum, &SliderSpinWidget::dataChanged, minimum, [minimum, maximum] {
        if (maximum->getValue() < minimum->getValue())
            minimum->setValue(maximum->getValue());
    });
}

}

// Plain pointers: the widgets are children of the frame, and Qt deletes them.
struct TemplateDifficultyWidget::Form {
    std::array<SliderSpinWidget*, 6> rows{};
    QPushButton*                     reset = nullptr;
};

TemplateDifficultyWidget::TemplateDifficultyWidget(QWidget* parent)
    : QFrame(parent)
    , m_form(std::make_unique<Form>())
{
    auto* mainLayout = new QVBoxLayout(this);
    mainLayout->setObjectName("mainLayout");
    mainLayout->setSpacing(8);
    auto* intro = new QLabel(
        difficultyText("Generator will roll random value between min and max percent and adjust all zones on the map.\n"
                       "If min = max, then result will be same every generation."),
        this);
    intro->setObjectName("label_1");
    mainLayout->addWidget(intro);
    for (size_t i = 0; i < s_rows.size(); ++i) {
        auto* row = new SliderSpinWidget(this);
        row->setObjectName(s_rows[i].name);
        row->setMinMax(s_rows[i].minimum, s_rows[i].maximum);
        row->setLabel(difficultyText(s_rows[i].label), 250);
        mainLayout->addWidget(row);
        m_form->rows[i] = row;
    }
    mainLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* bottom = new QHBoxLayout();
    bottom->setObjectName("horizontalLayout_31");
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_form->reset = new QPushButton(difficultyText("Clear all"), this);
    m_form->reset->setObjectName("pushButtonReset");
    bottom->addWidget(m_form->reset);
    mainLayout->addLayout(bottom);

    for (size_t i = 0; i < s_rows.size(); i += 2)
        pair(m_form->rows[i], m_form->rows[i + 1]);
    connect(m_form->reset, &QPushButton::clicked, this, [this] {
        if (!m_settings)
            return;
        m_settings->m_difficulty = Difficulty{};
        updateUI();
    });
}

// Defined here, where Form is complete, because unique_ptr needs the full type to delete it.
TemplateDifficultyWidget::~TemplateDifficultyWidget() = default;

// Stores the pointer only, so updateUI must follow to show the record, which has to stay alive
// while attached.
void TemplateDifficultyWidget::setUserSettings(ZRRngUserSettings* settings)
{
    m_settings = settings;
}

void TemplateDifficultyWidget::updateUI()
{
    if (!m_settings)
        return;
    // The pair handlers run during this loop, and each minimum is set before its maximum. A stored
    // pair of 200 and 100 therefore ends as 100 and 100 on screen, because the maximum pulls the
    // minimum down; the record keeps 200 and 100 until save runs.
    for (size_t i = 0; i < s_rows.size(); ++i)
        m_form->rows[i]->setValue(m_settings->m_difficulty.*s_rows[i].member);
}

void TemplateDifficultyWidget::save()
{
    if (!m_settings)
        return;
    for (size_t i = 0; i < s_rows.size(); ++i)
        m_settings->m_difficulty.*s_rows[i].member = m_form->rows[i]->getValue();
}

}
