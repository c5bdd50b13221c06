/*
 * Feeds the editor's combo boxes. ComboModel chains a one-row text model and a source list through
 * Qt's concatenating proxy and shrinks pictures as they are read; the classes derived from it only
 * choose the text and the icon size. MapBanksTreeModel builds a two-level tree over a flat source
 * and keeps no nodes of its own: the internal id of an index tells whether it is a bank or a
 * variant, and of which bank.
 */
#include "ComboModels.hpp"

#include "AbstractGuiWrapperListModel.hpp"
#include "PixmapFit.hpp"

#include <QtCore/QStringList>
#include <QtGui/QPixmap>

namespace Zarovia::Gui {

namespace {

// Internal id of a top-level row; a variant row holds its bank's row.
constexpr quintptr g_topLevel = quintptr(-1);

}

ZeroElementModel::ZeroElementModel(QString text, QObject* parent)
    : QAbstractListModel(parent)
    , m_text(std::move(text))
{ }

ZeroElementModel::~ZeroElementModel() = default;

int ZeroElementModel::rowCount(const QModelIndex& parent) const
{
    // A list has children only under the invalid root index; answering 1 for the row itself would
    // make it look like an endless tree.
    return parent.isValid() ? 0 : 1;
}

QVariant ZeroElementModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole)
        return QVariant();
    return m_text;
}

ComboModel::ComboModel(const QString& text, QSize iconSize, QAbstractItemModel* source, QObject* parent)
    : QConcatenateTablesProxyModel(parent)
    , m_zeroModel(new ZeroElementModel(text, parent))
    , m_iconSize(iconSize)
{
    // Rows follow the order in which models are added, so the text must go in first. With a text,
    // source row 0 becomes combo row 1; without one, the rows match.
    if (!text.isEmpty())
        addSourceModel(m_zeroModel);
    addSourceModel(source);
}

ComboModel::~ComboModel() = default;

QVariant ComboModel::data(const QModelIndex& index, int role) const
{
    QVariant value = QConcatenateTablesProxyModel::data(index, role);
    // Only a picture at the decoration role is resized. Other roles and values that cannot be read
    // as a pixmap pass through unchanged, as does a null pixmap below.
    if (role != Qt::DecorationRole || !value.isValid() || !value.canConvert<QPixmap>())
        return value;
    const QPixmap pixmap = value.value<QPixmap>();
    if (pixmap.isNull())
        return value;
    return fitPixmap(pixmap, m_iconSize, false);
}

ArtifactsComboModel::ArtifactsComboModel(QAbstractItemModel* source, QObject* parent)
    : ComboModel(tr("-- Select artifact -- "), QSize(22, 22), source, parent)
{ }

FactionsComboModel::FactionsComboModel(QAbstractItemModel* source, QObject* parent)
    : ComboModel(tr("-- Any faction -- "), QSize(), source, parent)
{ }

HeroesComboModel::HeroesComboModel(QAbstractItemModel* source, QObject* parent)
    : ComboModel(QString(), QSize(48, 32), source, parent)
{ }

MapBanksComboModel::MapBanksComboModel(QAbstractItemModel* source, QObject* parent)
    : ComboModel(tr("-- No creature bank --"), QSize(32, 24), source, parent)
{ }

SkillsComboModel::SkillsComboModel(QAbstractItemModel* source, QObject* parent)
    : ComboModel(tr("-- Select skill -- "), QSize(22, 22), source, parent)
{ }

TerrainsComboModel::TerrainsComboModel(QAbstractItemModel* source, QObject* parent)
    : ComboModel(QString(), QSize(32, 32), source, parent)
{ }

UnitsComboModel::UnitsComboModel(QAbstractItemModel* source, QObject* parent)
    : ComboModel(tr("-- Empty -- "), QSize(22, 22), source, parent)
{ }

MapBanksTreeModel::MapBanksTreeModel(QAbstractItemModel* source, QObject* parent)
    : QAbstractItemModel(parent)
    , m_source(source)
{ }

MapBanksTreeModel::~MapBanksTreeModel() = default;

QStringList MapBanksTreeModel::variantNames(int bankRow) const
{
    return m_source->index(bankRow, 0).data(VariantNamesRole).toStringList();
}

QModelIndex MapBanksTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // The id carries all that parent needs later. Variant 2 of bank 3 becomes row 2 with id 3,
    // while bank 3 itself is row 3 with id g_topLevel.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) : g_topLevel);
}

QModelIndex MapBanksTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == g_topLevel)
        return QModelIndex();
    // Must equal the index that index() makes for the bank, with column 0 and the top-level id,
    // since views compare indexes.
    return createIndex(int(index.internalId()), 0, g_topLevel);
}

int MapBanksTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return m_source->rowCount();
    // Variant rows fall through to 0, which keeps the tree at two levels.
    if (parent.internalId() == g_topLevel && parent.column() == 0)
        return int(variantNames(parent.row()).size());
    return 0;
}

int MapBanksTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant MapBanksTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (index.internalId() == g_topLevel)
        return m_source->index(index.row(), 0).data(role);
    const int bankRow = int(index.internalId());
    if (role == Qt::DisplayRole) {
        const QStringList names = variantNames(bankRow);
        // The names are read again here, so a row past the end of a shortened list gets an empty
        // name instead of an access out of range.
        const QString     name  = index.row() < names.size() ? names[index.row()] : QString();
        return m_source->index(bankRow, 0).data(Qt::DisplayRole).toString() + " " + name;
    }
    if (role == Qt::DecorationRole || role == SourceRecordRole)
        return m_source->index(bankRow, 0).data(role);
    return QVariant();
}

Qt::ItemFlags MapBanksTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // ItemNeverHasChildren is a promise to the view, so the source's row 0 must have no variant
    // names.
    if (index.internalId() != g_topLevel || index.row() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled;
}

}
