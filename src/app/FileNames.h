#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lorvane {

// File names as the program holds them. On Linux a name is bytes, most often UTF-8 but not always
// (old archives, other systems' disks). Qt cannot hold the others: its directory listing skips
// them, and QFile::decodeName turns each bad byte into U+FFFD, which encodes back as three other
// bytes. So every path in the program comes from NameFromNative and goes to the file system
// through NativeName: a byte that is not part of valid UTF-8 is held as the lone surrogate
// U+DC80 + (byte - 0x80), which no valid name decodes to, and given back as that byte. For a
// UTF-8 name both are QFile's own conversions, so Qt's file classes still work on those.

// The name of these bytes (a path, a file name, a command-line argument).
QString NameFromNative(const QByteArray& bytes);
// The bytes of a name made by NameFromNative (or of any other text, as UTF-8).
QByteArray NativeName(const QString& name);
// Whether the name holds bytes that are not UTF-8, which Qt's file classes cannot reach.
bool HasRawBytes(const QString& name);
// The name for showing: each byte that is not UTF-8 as U+FFFD, the replacement character.
QString DisplayName(const QString& name);

// The path made absolute against the working folder, by name (links are not resolved). The
// working folder's own name may be any bytes too.
QString AbsoluteName(const QString& path);

struct FolderEntry {
    enum class Type { File, Folder, Link, Other };  // Other: FIFO, socket, device

    QString name;  // from NameFromNative
    Type type = Type::Other;
};

// Every entry of the folder but "." and "..", every name included, in the order the file system
// gives them; the type comes from the directory entry (links are not followed). Nothing when the
// folder cannot be read.
std::optional<QList<FolderEntry>> ReadFolder(const QString& folder);

// What a path is, from stat (followLinks) or lstat; nothing when it cannot be reached.
struct PathInfo {
    FolderEntry::Type type = FolderEntry::Type::Other;
    qint64 size = 0;
};
std::optional<PathInfo> InfoOfPath(const QString& path, bool followLinks);
// Whether something is there under this name (a broken link counts).
bool PathExists(const QString& path);
// Whether the path leads to a folder, through links.
bool LeadsToFolder(const QString& path);

}  // namespace lorvane
