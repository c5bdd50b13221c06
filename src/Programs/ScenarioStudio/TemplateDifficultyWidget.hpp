#pragma once

#include <QtWidgets/QFrame>
#include <QtWidgets/QWidget>

#include <memory>

class QLabel;
class QSlider;
class QSpinBox;

namespace Zarovia {

struct ZRRngUserSettings;

// A label with a slider and a spin box kept in step; dataChanged follows every change of the value.
class SliderSpinWidget : public QWidget {
    Q_OBJECT
public:
    explicit SliderSpinWidget(QWidget* parent);

    void setLabel(const QString& text, int minimumWidth);
    void setMinMax(int minimum, int maximum);
    void setValue(int value);
    int  getValue() const;

signals:
    void dataChanged();

private:
    QLabel*   m_label;
    QSpinBox* m_spin;
    QSlider*  m_slider;
};

// The six difficulty percentages of the user's random settings; each minimum is kept at or below
// its maximum. The settings record is not owned.
class TemplateDifficultyWidget : public QFrame {
    Q_OBJECT
public:
    explicit TemplateDifficultyWidget(QWidget* parent);
    ~TemplateDifficultyWidget() override;

    void setUserSettings(ZRRngUserSettings* settings);
    void updateUI();
    void save();

private:
    struct Form;
    std::unique_ptr<Form> m_form;
    ZRRngUserSettings*    m_settings = nullptr;
};

}
