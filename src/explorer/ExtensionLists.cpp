/*
 * Derives a path's extension and tests it against blank-separated extension lists. Each test takes
 * the extension with ExtensionOf, then listHas splits the list at blanks, sets aside the words
 * isNewer recognises and joins the rest back into one string. A newer extension must equal one of
 * the set-aside words; any other need only occur inside the joined string.
 */
#include "explorer/ExtensionLists.h"

namespace lorvane {

QString ExtensionOf(const QString& path) {
    // With no slash, lastIndexOf gives -1 and nameStart 0, so the whole path is the name.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Covers both a missing dot (dot is -1) and a dot that belongs to a folder name before the
    // last slash.
    if (dot < nameStart) {
        return {};
    }
    return path.mid(dot + 1);
}

QString NormalizedExtList(const QString& s) {
    return s.toLower();
}

namespace {

bool isNewer(QStringView word) {
    const QLatin1StringView newer = NewerExtensions;
    for (qsizetype start = 0; start < newer.size();) {
        qsizetype end = newer.indexOf(QLatin1Char(' '), start);
        if (end < 0) {
            end = newer.size();
        }
        if (word.compare(newer.sliced(start, end - start), Qt::CaseInsensitive) == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// The list's classic part searched as a whole string, its newer types word by word. Lists are
// folded here too, so that the fixed upper-case lists and the installed lower-case one answer
// alike.
bool listHas(QStringView list, const QString& ext) {
    QString classic;
    bool first = true;
    bool newerListed = false;
    // The bound is <= so the word after the last blank is read too; an empty list yields one empty
    // word.
    for (qsizetype start = 0; start <= list.size();) {
        qsizetype end = list.indexOf(QLatin1Char(' '), start);
        if (end < 0) {
            end = list.size();
        }
        const QStringView word = list.sliced(start, end - start);
        if (isNewer(word)) {
            newerListed = newerListed || word.compare(ext, Qt::CaseInsensitive) == 0;
        } else {
            if (!first) {
                classic += QLatin1Char(' ');
            }
            classic += word;
            first = false;
        }
        start = end + 1;
    }
    if (isNewer(ext)) {
        return newerListed;
    }
    // Example: list "JPG WEBP GIF" joins to "JPG GIF", so "web" fails here although the full list
    // holds WEBP, while "webp" went through newerListed.
    return classic.contains(ext, Qt::CaseInsensitive);
}

}  // namespace

bool HasListedExtension(const QString& extList, const QString& path) {
    const QString ext = ExtensionOf(path);
    if (ext.size() < 3) {
        return false;
    }
    return listHas(extList, ext);
}

bool IsSupportedImage(const QString& path) {
    const QString ext = ExtensionOf(path);
    if (ext.isEmpty()) {
        return false;
    }
    return listHas(QString(SupportedExtensions), ext);
}

bool UsesPictureLoader(const QString& path) {
    const QString ext = ExtensionOf(path);
    if (ext.isEmpty()) {
        return true;  // the empty string occurs in every list
    }
    return PictureExtensions.contains(ext, Qt::CaseInsensitive);
}

}  // namespace lorvane
