/*
 * Holds the path list and a position that nothing here checks against the list. wrap, next and
 * previous only compute moves, and the caller stores them with setPosition.
 */
#include "app/ImageList.h"

namespace lorvane {

ImageList::ImageList(const QStringList& paths, int position) : m_position(position) {
    setPaths(paths);
}

int ImageList::wrap(int position) const {
    if (position == count())
        return 0;
    if (position == -1)
        return count() - 1;
    return position;
}

// With five entries, position 3 and entry 4 empty, p becomes 5, one past the end, and wrap(5) then
// gives 0.
std::optional<int> ImageList::next() const {
    if (m_position < 0 || m_position >= count() - 1)
        return std::nullopt;
    int p = m_position + 1;
    if (m_paths.at(p).isEmpty())
        ++p;
    return p;
}

std::optional<int> ImageList::previous() const {
    if (m_position <= 0 || isEmpty())
        return std::nullopt;
    int p = m_position - 1;
    if (p < count() && m_paths.at(p).isEmpty())
        --p;
    return p;
}

void ImageList::setPaths(const QStringList& paths) {
    m_paths = paths.size() > kMaxEntries ? paths.first(kMaxEntries) : paths;
}

bool ImageList::append(const QString& path) {
    if (count() >= kMaxEntries)
        return false;
    m_paths.append(path);
    return true;
}

void ImageList::removeAt(int index) {
    if (!contains(index))
        return;
    m_paths.removeAt(index);
    // With three entries at position 2, removing entry 2 leaves position 2 with a count of 2, so
    // the position is reset to 0.
    if (index < m_position)
        --m_position;
    if (m_position >= count() || m_position < 0)
        m_position = 0;
}

void ImageList::replaceAt(int index, const QString& path) {
    if (contains(index))
        m_paths[index] = path;
}

void ImageList::clear() {
    m_paths.clear();
    m_position = 0;
}

}  // namespace lorvane
