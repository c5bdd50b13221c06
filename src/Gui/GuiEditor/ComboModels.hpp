#pragma once

// Record lists adapted for combo boxes: an optional first row for "no choice" or "any", and the
// records' icons shrunk to one size. The first row carries no record, so a reader of
// SourceRecordRole gets null from it.

#include "ZRGuiEditorExport.hpp"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QAbstractListModel>
#include <QtCore/QConcatenateTablesProxyModel>
#include <QtCore/QSize>
#include <QtCore/QString>

namespace Zarovia::Gui {

// One row, one column: the text at the display role and nothing at any other role.
class ZRGUIEDITOR_EXPORT ZeroElementModel : public QAbstractListModel {
    Q_OBJECT
public:
    ZeroElementModel(QString text, QObject* parent);
    ~ZeroElementModel() override;

    int      rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QString m_text;
};

// The text's row (only for a non-empty text), then the source's rows. Pictures at the decoration
// role are fitted into the icon size with the fast transformation; an invalid size keeps them.
class ZRGUIEDITOR_EXPORT ComboModel : public QConcatenateTablesProxyModel {
    Q_OBJECT
public:
    ComboModel(const QString& text, QSize iconSize, QAbstractItemModel* source, QObject* parent);
    ~ComboModel() override;

    QVariant data(const QModelIndex& index, int role) const override;

private:
    ZeroElementModel* m_zeroModel;
    QSize             m_iconSize;
};

class ZRGUIEDITOR_EXPORT ArtifactsComboModel : public ComboModel {
    Q_OBJECT
public:
    ArtifactsComboModel(QAbstractItemModel* source, QObject* parent);
};

// Icons are never resized.
class ZRGUIEDITOR_EXPORT FactionsComboModel : public ComboModel {
    Q_OBJECT
public:
    FactionsComboModel(QAbstractItemModel* source, QObject* parent);
};

// No first row.
class ZRGUIEDITOR_EXPORT HeroesComboModel : public ComboModel {
    Q_OBJECT
public:
    HeroesComboModel(QAbstractItemModel* source, QObject* parent);
};

class ZRGUIEDITOR_EXPORT MapBanksComboModel : public ComboModel {
    Q_OBJECT
public:
    MapBanksComboModel(QAbstractItemModel* source, QObject* parent);
};

class ZRGUIEDITOR_EXPORT SkillsComboModel : public ComboModel {
    Q_OBJECT
public:
    SkillsComboModel(QAbstractItemModel* source, QObject* parent);
};

// No first row.
class ZRGUIEDITOR_EXPORT TerrainsComboModel : public ComboModel {
    Q_OBJECT
public:
    TerrainsComboModel(QAbstractItemModel* source, QObject* parent);
};

class ZRGUIEDITOR_EXPORT UnitsComboModel : public ComboModel {
    Q_OBJECT
public:
    UnitsComboModel(QAbstractItemModel* source, QObject* parent);
};

// The creature banks as a tree for a tree combo box: a top-level row per source row, under it a row
// per variant name of the source's VariantNamesRole ("<bank> <variant>", with the bank's icon and
// record). Variants and the source's first row can be chosen; the other bank rows only group. The
// source is read afresh on every call; its change signals are not relayed.
class ZRGUIEDITOR_EXPORT MapBanksTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    MapBanksTreeModel(QAbstractItemModel* source, QObject* parent);
    ~MapBanksTreeModel() override;

    QModelIndex   index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex   parent(const QModelIndex& index) const override;
    int           rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int           columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant      data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList variantNames(int bankRow) const;

    QAbstractItemModel* m_source;
};

}
