/*
 * Keeps the explorer's items in list order and routes every change of an item's content through
 * fill, which keeps a set of held thumbnails and their byte total in step with the items. Eviction
 * takes the smallest key of that set, a pair of the last time the item was on screen and the
 * inverted id, so it drops the thumbnail least recently shown, and the one farthest down among
 * equals. markShown must be called as the view scrolls: it advances a clock and re-keys the rows
 * on screen so they sort last. rowOf relies on ids growing along the list, and imagePaths is a
 * cache rebuilt on demand after anything that changes paths or kinds.
 */
#include "explorer/ExplorerItemModel.h"

#include <algorithm>

#include "app/FileNames.h"

namespace lorvane {

namespace {

// Image, Thumbnail and Broken items count as images, so broken files stay in imagePaths.
bool IsImageKind(ExplorerItemModel::ItemKind kind) {
    return kind != ExplorerItemModel::ItemKind::Placeholder &&
           kind != ExplorerItemModel::ItemKind::Folder;
}

}  // namespace

ExplorerItemModel::ExplorerItemModel(QObject* parent) : QAbstractListModel(parent) {}

// The shared pictures are not stored per item, so every row's decoration is announced as changed;
// an empty list is skipped because index(-1) is invalid.
void ExplorerItemModel::setPictures(Pictures pictures) {
    m_pictures = std::move(pictures);
    if (!m_items.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), {Qt::DecorationRole});
    }
}

int ExplorerItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

// An index from another model, or a row that has since been removed, gives an empty value.
QVariant ExplorerItemModel::data(const QModelIndex& index, int role) const {
    if (index.model() != this || !isValidRow(index.row())) {
        return {};
    }
    const Item& item = m_items.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return DisplayName(item.name);
        case Qt::ToolTipRole:
            return item.kind == ItemKind::Broken ? item.reason : QVariant();
        case Qt::DecorationRole:
        case PictureRole:
            return pictureAt(index.row());
        case PathRole:
            return item.path;
        case KindRole:
            return int(item.kind);
        default:
            return {};
    }
}

Qt::ItemFlags ExplorerItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void ExplorerItemModel::clear() {
    resetToPlaceholders(0);
    m_items.squeeze();
}

// Ids continue from m_nextId and are never reused: a first reset to 3 gives ids 1, 2 and 3 and
// returns 1, and a following reset to 2 gives 4 and 5 and returns 4. A negative count gives an
// empty list.
quint64 ExplorerItemModel::resetToPlaceholders(int count) {
    beginResetModel();
    m_items.clear();
    m_held.clear();
    m_heldBytes = 0;
    m_items.resize(std::max(0, count));
    const quint64 first = m_nextId;
    for (Item& item : m_items) {
        item.id = m_nextId++;
    }
    m_imagePathsValid = false;
    endResetModel();
    return first;
}

void ExplorerItemModel::fill(int row, ItemKind kind, const QString& path, QImage picture,
                             QString reason) {
    if (!isValidRow(row)) {
        return;
    }
    Item& item = m_items[row];
    // The cached image paths survive a fill that keeps the path and the image-ness, such as Image
    // becoming Thumbnail.
    if (item.path != path || IsImageKind(item.kind) != IsImageKind(kind)) {
        m_imagePathsValid = false;
    }
    // Must run before the picture is replaced: the held key and the byte count are taken from the
    // old picture.
    forget(item);
    item.path = path;
    item.name = NameOf(path);
    item.picture = std::move(picture);
    item.reason = std::move(reason);
    item.kind = kind;
    if (!item.picture.isNull()) {
        // A thumbnail arriving off screen keeps its earlier shownAt (0 if never shown), so it
        // sorts with the oldest.
        if (isShownRow(row)) {
            item.shownAt = m_clock;
        }
        m_held.insert(keyOf(item));
        m_heldBytes += item.picture.sizeInBytes();
    }
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
    // May drop the thumbnail just stored if it is off screen and now the oldest.
    keepWithinBudget();
}

void ExplorerItemModel::forget(const Item& item) {
    if (!item.picture.isNull() && m_held.erase(keyOf(item)) > 0) {
        m_heldBytes -= item.picture.sizeInBytes();
    }
}

void ExplorerItemModel::keepWithinBudget() {
    while (m_heldBytes > m_budget && !m_held.empty()) {
        // The key's second half is the inverted id: the keys (0, ~7) and (0, ~3) put id 7 first,
        // because ~7 < ~3.
        const int row = rowOf(~m_held.begin()->second);
        if (row < 0 || isShownRow(row)) {
            // Everything left is on screen (or the books are wrong): keep it.
            return;
        }
        Item& item = m_items[row];
        forget(item);
        item.picture = QImage();
        // Back to Image, which is still an image kind, so the cached image paths stay valid.
        item.kind = ItemKind::Image;
        const QModelIndex changed = index(row);
        Q_EMIT dataChanged(changed, changed);
    }
}

void ExplorerItemModel::setThumbnailBudget(qint64 bytes) {
    m_budget = bytes;
    keepWithinBudget();
}

// Rows with no picture also get a shownAt, so a thumbnail filled in later carries it. Held keys
// cannot be changed in place, so each one is erased and inserted again. Eviction is not run here.
void ExplorerItemModel::markShown(int first, int last) {
    m_firstShown = std::max(0, first);
    m_lastShown = std::min(last, int(m_items.size()) - 1);
    ++m_clock;
    for (int row = m_firstShown; row <= m_lastShown; ++row) {
        Item& item = m_items[row];
        if (!item.picture.isNull()) {
            m_held.erase(keyOf(item));
            item.shownAt = m_clock;
            m_held.insert(keyOf(item));
        } else {
            item.shownAt = m_clock;
        }
    }
}

void ExplorerItemModel::fillFolder(int row, const QString& path) {
    fill(row, ItemKind::Folder, path);
}

void ExplorerItemModel::fillImage(int row, const QString& path) {
    fill(row, ItemKind::Image, path);
}

void ExplorerItemModel::fillThumbnail(int row, const QString& path, QImage picture) {
    fill(row, ItemKind::Thumbnail, path, std::move(picture));
}

void ExplorerItemModel::fillBroken(int row, const QString& path, const QString& reason) {
    fill(row, ItemKind::Broken, path, {}, reason);
}

void ExplorerItemModel::removeItem(int row) {
    if (!isValidRow(row)) {
        return;
    }
    beginRemoveRows({}, row, row);
    // Forgetting before removal keeps m_heldBytes right; the remaining ids still ascend, so rowOf
    // keeps working.
    forget(m_items.at(row));
    m_items.removeAt(row);
    m_imagePathsValid = false;
    endRemoveRows();
}

void ExplorerItemModel::renameItem(int row, const QString& newPath) {
    if (!isValidRow(row)) {
        return;
    }
    // The held key depends only on shownAt and id, so renaming leaves it untouched.
    Item& item = m_items[row];
    item.path = newPath;
    item.name = NameOf(newPath);
    m_imagePathsValid = false;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole, PathRole});
}

int ExplorerItemModel::findPath(const QString& path, Qt::CaseSensitivity cs) const {
    if (path.isEmpty()) {
        return -1;
    }
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row).path.compare(path, cs) == 0) {
            return row;
        }
    }
    return -1;
}

quint64 ExplorerItemModel::idAt(int row) const {
    return isValidRow(row) ? m_items.at(row).id : 0;
}

int ExplorerItemModel::rowOf(quint64 id) const {
    // Binary search: ids only ascend along the list. For ids 4, 5 and 9, looking up 6 stops at 9
    // and gives -1.
    const auto found =
        std::lower_bound(m_items.cbegin(), m_items.cend(), id,
                         [](const Item& item, quint64 wanted) { return item.id < wanted; });
    return found != m_items.cend() && found->id == id ? int(found - m_items.cbegin()) : -1;
}

const QStringList& ExplorerItemModel::imagePaths() const {
    // The returned reference stays valid until the next rebuild, which follows an invalidation.
    if (!m_imagePathsValid) {
        m_imagePaths.clear();
        for (const Item& item : m_items) {
            if (IsImageKind(item.kind)) {
                m_imagePaths.push_back(item.path);
            }
        }
        m_imagePathsValid = true;
    }
    return m_imagePaths;
}

QString ExplorerItemModel::pathAt(int row) const {
    return isValidRow(row) ? m_items.at(row).path : QString();
}

QString ExplorerItemModel::nameAt(int row) const {
    return isValidRow(row) ? m_items.at(row).name : QString();
}

ExplorerItemModel::ItemKind ExplorerItemModel::kindAt(int row) const {
    return isValidRow(row) ? m_items.at(row).kind : ItemKind::Placeholder;
}

QImage ExplorerItemModel::pictureAt(int row) const {
    if (!isValidRow(row)) {
        return {};
    }
    switch (m_items.at(row).kind) {
        case ItemKind::Placeholder:
        // An Image item, including one whose thumbnail was dropped, shows the loading picture.
        case ItemKind::Image:
            return m_pictures.loading;
        case ItemKind::Folder:
            return m_pictures.folder;
        case ItemKind::Broken:
            return m_pictures.broken;
        case ItemKind::Thumbnail:
            return m_items.at(row).picture;
    }
    return {};
}

QString ExplorerItemModel::reasonAt(int row) const {
    return isValidRow(row) ? m_items.at(row).reason : QString();
}

QString ExplorerItemModel::NameOf(const QString& path) {
    QString trimmed = path;
    // Trailing slashes are cut, but the last character is kept: "/a/b/" gives "b", "abc" gives
    // "abc", and "/" gives "".
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace lorvane
