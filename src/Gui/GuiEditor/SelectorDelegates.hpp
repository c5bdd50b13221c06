#pragma once

// In-place editors of the hero edit models: the quick filter of the bag table, the worn-artifact
// selector and the skill and level selectors with their delegates. A choice in an editor's popup
// commits at once and closes the editor.

#include "ResizeableComboBox.hpp"
#include "ZRGuiEditorExport.hpp"

#include <QtCore/QSortFilterProxyModel>
#include <QtWidgets/QStyledItemDelegate>

namespace Zarovia::Gui {

class ArtifactsComboModel;
class ArtifactsFilterModel;
class ArtifactsModel;
class SkillsComboModel;
class SkillsModel;

// Keeps the rows of one artifact class and/or one order category; both filters start off. A row
// without an artifact record passes.
class ZRGUIEDITOR_EXPORT ArtifactQuickFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ArtifactQuickFilterModel(QObject* parent);
    ~ArtifactQuickFilterModel() override;

    // Values of Core::LibraryArtifact's class and its order category.
    void setClassFilter(int value);
    void clearClassFilter();
    void setCategoryFilter(int value);
    void clearCategoryFilter();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool m_filterByClass    = false;
    bool m_filterByCategory = false;
    int  m_classValue       = 8;
    int  m_categoryValue    = 0;
};

// The artifacts that fit one worn slot, after the row "-- Select artifact -- ".
class ZRGUIEDITOR_EXPORT ArtifactSelectorWidget : public ResizeableComboBox {
    Q_OBJECT
public:
    explicit ArtifactSelectorWidget(QWidget* parent);
    ~ArtifactSelectorWidget() override;

    // The artifacts filter's slot index (see ArtifactsFilterModel::setFilterIndex).
    void setArtifacts(ArtifactsModel* artifacts, int filterIndex);

private:
    ArtifactsFilterModel* m_filterModel;
    ArtifactsComboModel*  m_comboModel;
};

// Edits column 1 of the wearing model: the worn record at GuiObjectRole, the slot index at
// Qt::UserRole. The row "-- Select artifact -- " writes null, which empties the slot.
class ZRGUIEDITOR_EXPORT ArtifactSelectDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    ArtifactSelectDelegate(ArtifactsModel* artifacts, QObject* parent);
    ~ArtifactSelectDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void     setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void     setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    ArtifactsModel* m_artifacts;
};

// The skills after the row "-- Select skill -- ".
class ZRGUIEDITOR_EXPORT SkillSelectorWidget : public ResizeableComboBox {
    Q_OBJECT
public:
    explicit SkillSelectorWidget(QWidget* parent);
    ~SkillSelectorWidget() override;

    // A new combo model over the skills; the one before is deleted later.
    void setSkills(SkillsModel* skills);

private:
    SkillsComboModel* m_comboModel = nullptr;
};

// Edits the skills model: column 0 the skill (SourceRecordRole; "-- Select skill -- " writes null,
// which removes the skill), column 1 the level at the edit role.
class ZRGUIEDITOR_EXPORT SkillSelectDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SkillSelectDelegate(SkillsModel* skills, QObject* parent);
    ~SkillSelectDelegate() override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void     setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void     setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    SkillsModel* m_skills;
};

}
