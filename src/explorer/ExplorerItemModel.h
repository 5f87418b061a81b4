#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QString>

#include <set>
#include <utility>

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
// The three shared pictures are held once, not per item. The thumbnails' pixels are kept under a
// budget: past it, the thumbnail least recently on screen (those never shown first, the ones
// farthest down the list first among equals) is dropped, and its item goes back to an image
// without its picture, which the scan reads back from the disk cache when it comes on screen
// again. The rows on screen are never dropped. So an item costs its name and path, and the list
// at most the budget in pictures, however long it is. UI thread only.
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

    // About 1,500 thumbnails of 140 x 105 in three bytes a pixel: far more than a screen holds.
    static constexpr qint64 kThumbnailBudgetBytes = qint64(64) * 1024 * 1024;

    explicit ExplorerItemModel(QObject* parent = nullptr);

    void setThumbnailBudget(qint64 bytes);
    qint64 thumbnailBudget() const { return m_budget; }
    // The bytes of the thumbnails held now, and how many there are.
    qint64 thumbnailBytes() const { return m_heldBytes; }
    int thumbnailsHeld() const { return int(m_held.size()); }

    // The rows on screen now (inclusive; first > last for none): they count as shown from this
    // moment, and are not dropped.
    void markShown(int first, int last);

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
        quint64 shownAt = 0;  // when last on screen; 0: never
    };
    // The order in which held thumbnails are dropped: least recently shown first, then farthest
    // down the list (the greater id).
    using HeldKey = std::pair<quint64, quint64>;

    bool isValidRow(int row) const { return row >= 0 && row < m_items.size(); }
    bool isShownRow(int row) const { return row >= m_firstShown && row <= m_lastShown; }
    static HeldKey keyOf(const Item& item) { return {item.shownAt, ~item.id}; }
    void fill(int row, ItemKind kind, const QString& path, QImage picture = {},
              QString reason = {});
    void forget(const Item& item);
    void keepWithinBudget();

    QList<Item> m_items;
    Pictures m_pictures;
    quint64 m_nextId = 1;
    mutable QStringList m_imagePaths;
    mutable bool m_imagePathsValid = false;

    qint64 m_budget = kThumbnailBudgetBytes;
    qint64 m_heldBytes = 0;
    std::set<HeldKey> m_held;
    quint64 m_clock = 0;
    int m_firstShown = 0;
    int m_lastShown = -1;
};

}  // namespace lorvane
