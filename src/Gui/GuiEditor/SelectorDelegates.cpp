/*
 * Supplies the in-place editors for a hero's worn artifacts and secondary skills, and a proxy that
 * filters artifact rows by class and category. A delegate's createEditor builds a combo box over
 * the shared library model, setEditorData selects the row of the value being edited and opens the
 * popup, and setModelData writes the chosen row back. Records are matched by pointer through
 * SourceRecordRole, so the combo's rows and the edited model must refer to the same library
 * objects. The user's choice in the popup drives the commit, while selecting a row from code does
 * not.
 */
#include "SelectorDelegates.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "ComboModels.hpp"
#include "FilterModels.hpp"
#include "LibraryMetaTypes.hpp"
#include "RecordListModels.hpp"

#include "Records/LibraryArtifact.hpp"
#include "Records/LibrarySecondarySkill.hpp"

namespace Zarovia::Gui {

namespace {

// The first row whose SourceRecordRole holds the record; row 0 without a record or a match.
template<class R>
int rowOfRecord(const QComboBox* combo, const R* record)
{
    // Without a record there is nothing to look for; in the artifact and skill combos row 0 is the
    // placeholder row.
    if (!record)
        return 0;
    for (int row = 0; row < combo->count(); ++row)
        if (recordOf<R>(combo->itemData(row, SourceRecordRole)) == record)
            return row;
    // An artifact that the slot's filter leaves out has no row in the combo, so it ends up here as
    // well.
    return 0;
}

// A choice in the popup commits the editor's value and closes it.
void commitOnActivated(QStyledItemDelegate* delegate, QComboBox* editor)
{
    // QComboBox emits activated only for a choice by the user, even when the same row is chosen
    // again. The setCurrentIndex call in setEditorData therefore commits nothing.
    QObject::connect(editor, qOverload<int>(&QComboBox::activated), delegate, [delegate, editor] {
        // The commit must come first, because closing makes the view discard the editor from which
        // setModelData reads.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    });
}

}

ArtifactQuickFilterModel::ArtifactQuickFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{ }

ArtifactQuickFilterModel::~ArtifactQuickFilterModel() = default;

void ArtifactQuickFilterModel::setClassFilter(int value)
{
    // The value and the flag are set before invalidateFilter, since that call runs
    // filterAcceptsRow again with whatever they hold.
    m_classValue    = value;
    m_filterByClass = true;
    invalidateFilter();
}

void ArtifactQuickFilterModel::clearClassFilter()
{
    // The old class value stays stored but has no effect until setClassFilter turns the flag on
    // again.
    m_filterByClass = false;
    invalidateFilter();
}

void ArtifactQuickFilterModel::setCategoryFilter(int value)
{
    m_categoryValue    = value;
    m_filterByCategory = true;
    invalidateFilter();
}

void ArtifactQuickFilterModel::clearCategoryFilter()
{
    m_filterByCategory = false;
    invalidateFilter();
}

bool ArtifactQuickFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* artifact =
        recordOf<Core::LibraryArtifact>(sourceModel()->index(sourceRow, 0, sourceParent).data(SourceRecordRole));
    if (!artifact)
        return true;
    // The two filters combine with "and": with class 2 and category 1 set, an artifact of class 2
    // and category 0 passes this test and fails the next.
    if (m_filterByClass && int(artifact->artifactClass) != m_classValue)
        return false;
    if (m_filterByCategory && int(artifact->pres.orderCategory) != m_categoryValue)
        return false;
    return true;
}

ArtifactSelectorWidget::ArtifactSelectorWidget(QWidget* parent)
    : ResizeableComboBox(parent)
    , m_filterModel(new ArtifactsFilterModel(this))
    , m_comboModel(new ArtifactsComboModel(m_filterModel, this))
{
    setIconSize(QSize(22, 22));
}

ArtifactSelectorWidget::~ArtifactSelectorWidget() = default;

void ArtifactSelectorWidget::setArtifacts(ArtifactsModel* artifacts, int filterIndex)
{
    // The combo model already sits on the filter model since construction, so supplying the source
    // here fills the whole chain.
    m_filterModel->setSourceModel(artifacts);
    setModel(m_comboModel);
    m_filterModel->setFilterIndex(filterIndex);
}

ArtifactSelectDelegate::ArtifactSelectDelegate(ArtifactsModel* artifacts, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_artifacts(artifacts)
{ }

ArtifactSelectDelegate::~ArtifactSelectDelegate() = default;

QWidget* ArtifactSelectDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The cell itself names its slot, so one delegate serves all rows of the table and each editor
    // offers only that slot's artifacts.
    const int filterIndex = index.data(Qt::UserRole).toInt();
    auto*     editor      = new ArtifactSelectorWidget(parent);
    editor->setArtifacts(m_artifacts, filterIndex);
    // createEditor is const, but the delegate's commitData and closeEditor signals are not, hence
    // the cast.
    commitOnActivated(const_cast<ArtifactSelectDelegate*>(this), editor);
    return editor;
}

void ArtifactSelectDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = static_cast<ArtifactSelectorWidget*>(editor);
    // The edited model gives the worn record at GuiObjectRole, while the combo's rows carry theirs
    // at SourceRecordRole.
    combo->setCurrentIndex(rowOfRecord(combo, recordOf<Core::LibraryArtifact>(index.data(GuiObjectRole))));
    combo->showPopup();
}

void ArtifactSelectDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const auto* combo = static_cast<ArtifactSelectorWidget*>(editor);
    model->setData(
        index, QVariant::fromValue(recordOf<Core::LibraryArtifact>(combo->currentData(SourceRecordRole))), GuiObjectRole);
}

SkillSelectorWidget::SkillSelectorWidget(QWidget* parent)
    : ResizeableComboBox(parent)
{
    setIconSize(QSize(22, 22));
}

SkillSelectorWidget::~SkillSelectorWidget() = default;

void SkillSelectorWidget::setSkills(SkillsModel* skills)
{
    // Deletion is deferred because the combo keeps using the old model until setModel below
    // replaces it.
    if (m_comboModel)
        m_comboModel->deleteLater();
    m_comboModel = new SkillsComboModel(skills, this);
    setModel(m_comboModel);
}

SkillSelectDelegate::SkillSelectDelegate(SkillsModel* skills, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_skills(skills)
{ }

SkillSelectDelegate::~SkillSelectDelegate() = default;

QWidget* SkillSelectDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    ResizeableComboBox* editor = nullptr;
    if (index.column() == 0) {
        auto* skills = new SkillSelectorWidget(parent);
        skills->setSkills(m_skills);
        editor = skills;
    } else if (index.column() == 1) {
        editor = new ResizeableComboBox(parent);
        // The row number is the stored level: "Basic" is 0, "Advanced" 1 and "Expert" 2.
        // Reordering these entries would change the meaning of levels already in the model.
        editor->addItems({tr("Basic"), tr("Advanced"), tr("Expert")});
    } else {
        // A null editor tells the view that the other columns cannot be edited.
        return nullptr;
    }
    commitOnActivated(const_cast<SkillSelectDelegate*>(this), editor);
    return editor;
}

void SkillSelectDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Both kinds of editor derive from QComboBox, so the common base is enough here and in
    // setModelData.
    auto* combo = static_cast<QComboBox*>(editor);
    if (index.column() == 0)
        combo->setCurrentIndex(rowOfRecord(combo, recordOf<Core::LibrarySecondarySkill>(index.data(SourceRecordRole))));
    else if (index.column() == 1)
        combo->setCurrentIndex(index.data(Qt::EditRole).toInt());
    else
        return;
    combo->showPopup();
}

void SkillSelectDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const auto* combo = static_cast<QComboBox*>(editor);
    if (index.column() == 0)
        model->setData(index, QVariant::fromValue(recordOf<Core::LibrarySecondarySkill>(combo->currentData(SourceRecordRole))),
            SourceRecordRole);
    else if (index.column() == 1)
        model->setData(index, combo->currentIndex(), Qt::EditRole);
}

}
