#pragma once

#include "IGraphicsLibrary.hpp"
#include "ZRGuiGameWrappersExport.hpp"

#include <QtCore/QAbstractListModel>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <string>

namespace Zarovia::Sound {
class IMusicBox;
}

namespace Zarovia::Gui {

// Item data roles of the record list models. Other libraries and the programs read them by number.
enum ListModelRole : int
{
    GuiObjectRole    = Qt::UserRole + 1, // the wrapper pointer (GuiUnitConstPtr, ...)
    SourceRecordRole = Qt::UserRole + 2, // the record pointer (Core::LibraryUnitConstPtr, ...)
    IconSmallRole    = Qt::UserRole + 3,
    IconMediumRole   = Qt::UserRole + 4,
    IconLargeRole    = Qt::UserRole + 5,
    VariantNamesRole = Qt::UserRole + 7, // map banks: the variant names as a QStringList
};

// The GUI wrappers of the records of one kind, one row each, in the order they were added.
// Wrappers never move, so the pointers handed out stay valid until clear() or destruction.
// Instantiated for the nine wrapper classes in the library only.
template<class W>
class ZRGUIGAMEWRAPPERS_EXPORT AbstractGuiWrapperListModel : public QAbstractListModel {
public:
    using Wrapper = W;
    using Record  = typename W::Record;

    AbstractGuiWrapperListModel(Sound::IMusicBox* musicBox, const IGraphicsLibrary* graphicsLibrary, QObject* parent);
    ~AbstractGuiWrapperListModel() override;

    // Appends a wrapper of the record. A record or id added again points the lookups to the new row.
    // Emits no model signal: records are added before any view is attached.
    void addRecord(const Record* record);
    // Removes every row, as a model reset.
    void clear();

    // Null when no record has the id (compared byte for byte), or for a record not held.
    const W* find(const std::string& id) const;
    const W* find(const Record* record) const;

    // The rows under the root; a row has no children.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Role 0 the localized name, GuiObjectRole the wrapper, SourceRecordRole the record.
    QVariant data(const QModelIndex& index, int role) const override;

protected:
    // The row's wrapper; null for an invalid index or a row the model does not have.
    const W* wrapperAt(const QModelIndex& index) const;

    // The getter's value of the row's wrapper, or an empty value without one.
    template<class Getter>
    QVariant wrapperValue(const QModelIndex& index, Getter getter) const
    {
        const W* wrapper = wrapperAt(index);
        return wrapper ? QVariant::fromValue(std::invoke(getter, *wrapper)) : QVariant();
    }

private:
    struct Impl;
    std::unique_ptr<Impl>   m_impl;
    const IGraphicsLibrary* m_graphicsLibrary;
    Sound::IMusicBox*       m_musicBox;
};

}
