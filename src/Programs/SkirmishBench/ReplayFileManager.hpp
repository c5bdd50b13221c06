#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QString>

#include <filesystem>
#include <vector>

namespace Zarovia::SkirmishBench {

// The replay folder and the names of its files, as the model of the replay combo box: every
// regular file of the folder, oldest first, named by its stem. New replays are "Replay" followed
// by the smallest free number, stored as that name plus ".json". The file contents belong to the
// replay data; this class never reads them.
class ReplayFileManager : public QAbstractListModel {
public:
    struct Record {
        QString               name;
        std::filesystem::path path;
    };

    explicit ReplayFileManager(QObject* parent = nullptr);
    ~ReplayFileManager() override;

    // Creates the folder with its parents when missing; throws std::filesystem::filesystem_error.
    // An empty path means no folder: nothing is listed or saved.
    void                         setRootFolder(const std::filesystem::path& root);
    const std::filesystem::path& rootFolder() const { return m_root; }

    // Lists the folder again; throws std::filesystem::filesystem_error.
    void refresh();

    // A unique name and its path; the list is not changed. The name is empty when every number
    // up to 999999 is taken.
    Record makeNewRecord() const;
    void   addRecord(const Record& record);

    // Renames the row's file. False, and nothing changes, for a row outside the list, a name that
    // is empty, holds a path separator, is "." or "..", or whose file already exists, and when
    // the file system refuses; the error text tells why.
    bool rename(int row, const QString& newName, QString* error = nullptr);
    // Deletes the listed replay files (regular ".json" files); other files stay listed.
    void           clearAll();
    const Record&  record(int row) const { return m_records[size_t(row)]; }
    int            rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant       data(const QModelIndex& index, int role) const override;
    static QString nameOf(const std::filesystem::path& path);

private:
    std::filesystem::path m_root;
    std::vector<Record>   m_records;
};

}
