// mimeapps.list belongs to the user and to every other program that sets a default. Whatever it
// holds, setting or removing one type's default must keep every other line byte for byte, leave
// exactly the asked entry behind, and change nothing when asked again.
//
// Input: the file text, then NUL, the MIME type, NUL, the desktop ids separated by ";" (none:
// remove the entry).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <cstddef>
#include <cstdint>

#include "platform/MimeAppsList.h"

namespace {

bool isGroupHeader(const QByteArray& line) {
    const QByteArray trimmed = line.trimmed();
    return trimmed.startsWith('[') && trimmed.endsWith(']');
}

// Whether the line is the type's entry in a [Default Applications] group: the lines the edit may
// drop or rewrite. Every other line is somebody else's.
QList<bool> entriesOfType(const QList<QByteArray>& lines, const QByteArray& type) {
    QList<bool> result;
    bool inDefaults = false;
    for (const QByteArray& line : lines) {
        if (isGroupHeader(line)) {
            inDefaults = line.trimmed() == "[Default Applications]";
            result.append(false);
            continue;
        }
        const QByteArray trimmed = line.trimmed();
        const qsizetype equals = line.indexOf('=');
        result.append(inDefaults && !trimmed.startsWith('#') && equals >= 0 &&
                      line.left(equals).trimmed() == type);
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    if (parts.size() != 3) {
        return 0;
    }
    const QByteArray& text = parts[0];
    const QString mimeType = QString::fromUtf8(parts[1]);
    const QStringList desktopIds =
        QString::fromUtf8(parts[2]).split(QLatin1Char(';'), Qt::SkipEmptyParts);

    const QByteArray changed = lorvane::MimeAppsList::withDefaults(text, mimeType, desktopIds);
    if (!lorvane::MimeAppsList::isEntryName(mimeType) ||
        !std::all_of(desktopIds.begin(), desktopIds.end(), lorvane::MimeAppsList::isEntryName)) {
        // Nothing that cannot be read back as one entry is ever written.
        if (changed != text) {
            __builtin_trap();
        }
        return 0;
    }

    const QByteArray type = mimeType.toUtf8();
    QByteArray entry = type + '=';
    for (const QString& id : desktopIds) {
        entry += id.toUtf8() + ';';
    }
    const QList<QByteArray> before = text.split('\n');
    const QList<QByteArray> after = changed.split('\n');
    const QList<bool> beforeOwn = entriesOfType(before, type);
    const QList<bool> afterOwn = entriesOfType(after, type);

    // Walk both texts side by side: the other lines in the same order, byte for byte; of the
    // type's own entries at most one, the asked one; at the end, at most a new group.
    qsizetype b = 0;
    int ownEntries = 0;
    qsizetype a = 0;
    for (; a < after.size(); ++a) {
        while (b < before.size() && beforeOwn[b]) {
            ++b;
        }
        if (afterOwn[a]) {
            QByteArray line = after[a];
            if (line.endsWith('\r')) {
                line.chop(1);
            }
            if (line != entry || ++ownEntries > 1 || desktopIds.isEmpty()) {
                __builtin_trap();
            }
            continue;
        }
        if (b < before.size() && after[a] == before[b]) {
            ++b;
            continue;
        }
        break;
    }
    while (b < before.size() && beforeOwn[b]) {
        ++b;
    }
    // What is left is the new group a text without one gets at its end, after a blank line unless
    // it ended with one. Its last line end may take the place of the text's own.
    QList<QByteArray> tail = after.mid(a);
    const QList<QByteArray> addedGroup = {"[Default Applications]", entry, ""};
    if (tail.size() == addedGroup.size() + 1 && tail.first().isEmpty()) {
        tail.removeFirst();
    }
    const bool groupAdded = ownEntries == 0 && tail == addedGroup;
    if (!tail.isEmpty() && !groupAdded) {
        __builtin_trap();
    }
    const bool allKept =
        b == before.size() || (groupAdded && b == before.size() - 1 && before[b].isEmpty());
    if (!allKept) {
        __builtin_trap();
    }

    if (lorvane::MimeAppsList::defaultsFor(changed, mimeType) != desktopIds) {
        __builtin_trap();
    }
    if (lorvane::MimeAppsList::withDefaults(changed, mimeType, desktopIds) != changed) {
        __builtin_trap();
    }
    return 0;
}
