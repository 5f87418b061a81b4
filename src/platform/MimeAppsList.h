#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lorvane {

// The [Default Applications] entries of a mimeapps.list, read and changed line by line: every
// other line (other groups, comments, odd spacing, other programs' entries, the line ends) is
// kept byte for byte, which a generic settings writer would not do.
class MimeAppsList {
public:
    // The desktop ids listed as defaults for the MIME type, in order; none when it has no entry.
    static QStringList defaultsFor(const QByteArray& text, const QString& mimeType);

    // The text with the MIME type's defaults set to desktopIds, in order, or its entry removed
    // when there are none. A new entry goes after the last entry of the first [Default
    // Applications] group; a missing group is added at the end. A type or an id that is no
    // isEntryName leaves the text as it is.
    static QByteArray withDefaults(const QByteArray& text, const QString& mimeType,
                                   const QStringList& desktopIds);
    // withDefaults with desktopId alone, or none when it is empty.
    static QByteArray withDefault(const QByteArray& text, const QString& mimeType,
                                  const QString& desktopId);

    // Whether the name reads back as itself from an entry line: a MIME type as a key, a desktop
    // id as one of its values. Not empty, no blanks or control characters, none of "=;[]", no
    // leading "#".
    static bool isEntryName(const QString& name);
};

}  // namespace lorvane
