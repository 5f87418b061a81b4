#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QString>

namespace lorvane {

// The items of the explorer's list, in list order. Each item starts as a placeholder (the loading
// picture, no text, no path) and is filled: as a folder, as an image (its name and path with the
// loading picture, until its thumbnail is made), as a thumbnail, or as a broken image that still
// carries its name and path, so it can be renamed or deleted, with the reason in its tooltip.
//
// Every item has an id, given when the list is reset and kept while it stays in the list, so that
// a thumbnail made on another thread finds its item even after rows before it were removed. Ids
// never repeat and grow along the list.
//
// The three shared pictures are held once, not per item, so an item costs its own thumbnail
// plus a small constant. UI thread only.
class ExplorerItemModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum class ItemKind { Placeholder, Folder, Image, Thumbnail, Broken };

    enum Role {
        PathRole = Qt::UserRole + 1,  // QString: the full path, "" for a placeholder
        KindRole,                     // int: ItemKind
        PictureRole,                  // QImage: the picture to show
    };

    struct Pictures {
        QImage folder;
        QImage loading;
        QImage broken;
    };

    explicit ExplorerItemModel(QObject* parent = nullptr);

    void setPictures(Pictures pictures);
    const Pictures& pictures() const { return m_pictures; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void clear();
    // count placeholders; returns the id of the first (the others follow one by one).
    quint64 resetToPlaceholders(int count);

    void fillFolder(int row, const QString& path);
    void fillImage(int row, const QString& path);
    void fillThumbnail(int row, const QString& path, QImage picture);
    void fillBroken(int row, const QString& path, const QString& reason);

    void removeItem(int row);
    // The item's path becomes newPath and its text the last part of it; its picture stays.
    void renameItem(int row, const QString& newPath);

    // The first row whose path equals path (an empty path finds nothing); -1 when none.
    int findPath(const QString& path, Qt::CaseSensitivity cs) const;

    quint64 idAt(int row) const;
    // The row of the item with this id; -1 when it is not in the list.
    int rowOf(quint64 id) const;
    // The paths of the image items (not folders or placeholders), in list order.
    const QStringList& imagePaths() const;

    QString pathAt(int row) const;
    QString nameAt(int row) const;
    ItemKind kindAt(int row) const;
    QImage pictureAt(int row) const;
    QString reasonAt(int row) const;

    // The last part of a path, as an item shows it.
    static QString NameOf(const QString& path);

private:
    struct Item {
        quint64 id = 0;
        QString path;
        QString name;
        QImage picture;  // thumbnails only; the shared pictures are not copied into items
        QString reason;  // broken items only
        ItemKind kind = ItemKind::Placeholder;
    };

    bool isValidRow(int row) const { return row >= 0 && row < m_items.size(); }
    void fill(int row, ItemKind kind, const QString& path, QImage picture = {},
              QString reason = {});

    QList<Item> m_items;
    Pictures m_pictures;
    quint64 m_nextId = 1;
    mutable QStringList m_imagePaths;
    mutable bool m_imagePathsValid = false;
};

}  // namespace lorvane
