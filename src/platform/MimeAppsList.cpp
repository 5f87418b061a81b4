/*
 * Reads and rewrites the MIME-type entries of the [Default Applications] group in a mimeapps.list
 * text, working on raw lines split at '\n'. defaultsFor returns the ids of the first matching
 * entry. withDefaults replaces the first matching entry in any such group and drops the later
 * duplicates; if there is none, it inserts a new entry or appends the group. isEntryName checks
 * every key and id before it is written.
 */
#include "platform/MimeAppsList.h"

#include <QList>
#include <algorithm>
#include <optional>

namespace lorvane {

namespace {

const QByteArray kDefaultGroup = QByteArrayLiteral("[Default Applications]");

// A header is recognised after trimming, so "  [Group]\r" still counts.
bool isGroupHeader(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    return trimmed.startsWith('[') && trimmed.endsWith(']');
}

// The key of an entry line, without the spaces around it; none for comments and blank lines.
std::optional<QByteArray> entryKey(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#'))
        return std::nullopt;
    // The '=' is found in the untrimmed line, so the key is trimmed again: "  image/png = a;"
    // gives "image/png".
    const qsizetype equals = line.indexOf('=');
    if (equals < 0)
        return std::nullopt;
    return line.left(equals).trimmed();
}

}  // namespace

bool MimeAppsList::isEntryName(const QString& name) {
    if (name.isEmpty() || name.startsWith(u'#'))
        return false;
    for (const QChar c : name) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c == u'=' || c == u';' ||
            c == u'[' || c == u']')
            return false;
    }
    return true;
}

QStringList MimeAppsList::defaultsFor(const QByteArray& text, const QString& mimeType) {
    const QByteArray key = mimeType.toUtf8();
    bool inDefaults = false;
    for (const QByteArray& line : text.split('\n')) {
        if (isGroupHeader(line)) {
            // Each header decides anew, so entries under a later [Default Applications] group are
            // found too, and any other group in between stops the match.
            inDefaults = line.trimmed() == kDefaultGroup;
            continue;
        }
        if (!inDefaults || entryKey(line) != key)
            continue;
        QStringList ids;
        const QByteArray value = line.mid(line.indexOf('=') + 1);
        // Empty pieces are dropped, so "a;b;" or "a;;b" gives just a and b.
        for (const QByteArray& id : value.split(';')) {
            const QString trimmed = QString::fromUtf8(id.trimmed());
            if (!trimmed.isEmpty())
                ids.append(trimmed);
        }
        return ids;
    }
    return {};
}

QByteArray MimeAppsList::withDefault(const QByteArray& text, const QString& mimeType,
                                     const QString& desktopId) {
    return withDefaults(text, mimeType,
                        desktopId.isEmpty() ? QStringList() : QStringList{desktopId});
}

QByteArray MimeAppsList::withDefaults(const QByteArray& text, const QString& mimeType,
                                      const QStringList& desktopIds) {
    // A bad name returns the text unchanged, not a line that would read back differently.
    if (!isEntryName(mimeType) || !std::all_of(desktopIds.begin(), desktopIds.end(), isEntryName))
        return text;
    const QByteArray key = mimeType.toUtf8();
    QByteArray entry = key + '=';
    for (const QString& id : desktopIds)
        entry += id.toUtf8() + ';';
    QList<QByteArray> lines = text.split('\n');
    // split() gives one empty last piece for a text that ends with its line end.
    const bool endedWithNewline = text.isEmpty() || text.endsWith('\n');
    if (endedWithNewline)
        lines.removeLast();

    bool inFirstDefaults = false;
    bool seenDefaults = false;
    bool inDefaults = false;
    bool written = false;
    qsizetype insertAt = -1;  // after the last entry of the first default group
    for (qsizetype i = 0; i < lines.size();) {
        const QByteArray& line = lines[i];
        if (isGroupHeader(line)) {
            inDefaults = line.trimmed() == kDefaultGroup;
            inFirstDefaults = inDefaults && !seenDefaults;
            if (inFirstDefaults) {
                seenDefaults = true;
                // insertAt starts right after the header, so an empty first group gets the new
                // entry directly below it.
                insertAt = i + 1;
            }
            ++i;
            continue;
        }
        // Every matching entry in any default group is visited: the first becomes the new entry
        // and the rest are removed, so one remains; with no ids, all of them are removed.
        if (inDefaults && entryKey(line) == key) {
            if (desktopIds.isEmpty() || written) {
                lines.removeAt(i);
                // i is not advanced, since the next line has moved into index i.
                continue;
            }
            // A CRLF line keeps its '\r', so its line end is preserved.
            const QByteArray lineEnd = line.endsWith('\r') ? QByteArrayLiteral("\r") : QByteArray();
            lines[i] = entry + lineEnd;
            written = true;
        } else if (inFirstDefaults && entryKey(line)) {
            insertAt = i + 1;
        }
        ++i;
    }
    bool appendedGroup = false;
    if (!written && !desktopIds.isEmpty()) {
        if (insertAt >= 0) {
            lines.insert(insertAt, entry);
        } else {
            // A blank line separates the appended group from a last line that is not blank.
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines.append(QByteArray());
            lines.append(kDefaultGroup);
            lines.append(entry);
            appendedGroup = true;
        }
    }
    QByteArray out = lines.join('\n');
    // The final newline comes back if the text had one, and is added after an appended group; an
    // empty text with id "a" gives "[Default Applications]\nimage/png=a;\n".
    if (!lines.isEmpty() && (endedWithNewline || appendedGroup))
        out += '\n';
    return out;
}

}  // namespace lorvane
