/*
 * Check boxes edit bools in place through raw pointers. A click writes the bool and emits
 * dataChanged, which the panel passes on as its own signal; needUpdateUI runs the other way, from
 * the panel to each box, which then reads its bool again. Nothing here copies or owns the
 * settings, so they must outlive the widgets.
 */
#include "ViewSettingsWidget.hpp"

#include "ViewSettings.hpp"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QVBoxLayout>

namespace Zarovia {

IEditor::IEditor(QWidget* parent)
    : QWidget(parent)
{ }

CheckBoxEditor::CheckBoxEditor(bool* value, const QString& text, QWidget* parent)
    : IEditor(parent)
{
    auto* box    = new QCheckBox(text, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    // clicked is not emitted by setChecked, unlike toggled, so a refresh neither writes the bool
    // back nor emits dataChanged.
    connect(box, &QCheckBox::clicked, this, [this, value](bool checked) {
        *value = checked;
        emit dataChanged();
    });
    connect(this, &IEditor::needUpdateUI, box, [box, value] { box->setChecked(*value); });
    box->setChecked(*value);
}

ViewSettingsWidget::ViewSettingsWidget(ViewSettings* settings, QWidget* parent)
    : IEditor(parent)
    , m_settings(settings)
{
    auto*                               layout  = new QVBoxLayout(this);
    SpritePaintSettings&                paint   = m_settings->m_paintSettings;
    // QT_TR_NOOP only marks the texts for translation; tr(text) in the loop looks them up when the
    // panel is built.
    const std::pair<const char*, bool*> boxes[] = {
        {QT_TR_NOOP("Show grid"), &paint.m_grid},
        {QT_TR_NOOP("Draw grid on top"), &paint.m_gridOnTop},
        {QT_TR_NOOP("Show block mask"), &paint.m_blockMask},
        {QT_TR_NOOP("Show overlays"), &paint.m_overlay},
        {QT_TR_NOOP("Animate objects"), &paint.m_animateObjects},
        {QT_TR_NOOP("Animate terrain"), &paint.m_animateTerrain},
        {QT_TR_NOOP("Inspect by hover"), &m_settings->m_inspectByHover},
    };
    for (const auto& [text, value] : boxes) {
        auto* editor = new CheckBoxEditor(value, tr(text), this);
        layout->addWidget(editor, 0);
        m_editors.append(editor);
    }
    connect(this, &IEditor::needUpdateUI, this, [this] {
        for (IEditor* editor : m_editors)
            emit editor->needUpdateUI();
    });
    for (IEditor* editor : m_editors)
        connect(editor, &IEditor::dataChanged, this, &IEditor::dataChanged);
}

ViewSettingsWidget::~ViewSettingsWidget() = default;

}
