/*
 * Converts file names between the file system's bytes and QString without loss, and wraps the
 * POSIX calls that list folders and stat paths so they take such names. NameFromNative keeps valid
 * UTF-8 as text and holds every other byte as a lone low surrogate; NativeName undoes that.
 * isRawByte is the one test that NativeName, HasRawBytes and DisplayName use to find those units.
 * A name read by ReadFolder can therefore be given back to open or stat byte for byte.
 */
#include "app/FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace lorvane {

namespace {

// Only bytes 0x80 to 0xFF are ever held this way, because validSequence takes every byte below
// 0x80 as a valid character; byte 0xE9 becomes U+DCE9.
constexpr char16_t kRawByteBase = 0xDC00;  // a raw byte b is held as kRawByteBase + b (b >= 0x80)

// A unit in U+DC80..U+DCFF that follows a high surrogate is the second half of a valid pair for a
// character above U+FFFF, so it is not a raw byte.
bool isRawByte(QStringView name, qsizetype i) {
    const char16_t unit = name[i].unicode();
    return unit >= kRawByteBase + 0x80 && unit <= kRawByteBase + 0xFF &&
           (i == 0 || !name[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at bytes[i], or 0 when there is none (RFC 3629: no
// overlong forms, no surrogates, nothing past U+10FFFF).
qsizetype validSequence(const QByteArray& bytes, qsizetype i) {
    const auto byte = [&bytes](qsizetype at) { return quint8(bytes[at]); };
    const quint8 lead = byte(i);
    qsizetype length = 0;
    quint8 low = 0x80;
    quint8 high = 0xBF;
    if (lead < 0x80) {
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0, a second byte below A0 would make an overlong form; after ED, one above 9F
        // would encode a surrogate U+D800..U+DFFF.
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After F0, a second byte below 90 is overlong; after F4, one above 8F goes past U+10FFFF.
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid, so its lead byte becomes a raw byte
    // and each byte after it is tried on its own.
    if (i + length > bytes.size() || byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (qsizetype k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

FolderEntry::Type typeOfMode(mode_t mode) {
    if (S_ISREG(mode)) {
        return FolderEntry::Type::File;
    }
    if (S_ISDIR(mode)) {
        return FolderEntry::Type::Folder;
    }
    return S_ISLNK(mode) ? FolderEntry::Type::Link : FolderEntry::Type::Other;
}

}  // namespace

QString NameFromNative(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder.decode(bytes);
    if (!decoder.hasError()) {
        return name;
    }
    name.clear();
    qsizetype start = 0;  // of the valid text not yet taken over
    // Valid sequences only move i forward. At each bad byte, the run from start to i is decoded
    // and the byte is appended as its surrogate: a, E9, b gives "a", U+DCE9, "b".
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = validSequence(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        name += QString::fromUtf8(bytes.constData() + start, i - start);
        name += QChar(char16_t(kRawByteBase + quint8(bytes[i])));
        start = ++i;
    }
    name += QString::fromUtf8(bytes.constData() + start, bytes.size() - start);
    return name;
}

QByteArray NativeName(const QString& name) {
    if (!HasRawBytes(name)) {
        return QFile::encodeName(name);
    }
    QByteArray bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Each raw unit ends the text run before it, which goes out as UTF-8, and is written back
        // as the one byte it stands for: U+DCE9 becomes E9.
        if (isRawByte(name, i)) {
            bytes += QStringView(name).mid(start, i - start).toUtf8();
            bytes += char(name[i].unicode() - kRawByteBase);
            start = i + 1;
        }
    }
    bytes += QStringView(name).mid(start).toUtf8();
    return bytes;
}

bool HasRawBytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isRawByte(name, i)) {
            return true;
        }
    }
    return false;
}

QString DisplayName(const QString& name) {
    if (!HasRawBytes(name)) {
        return name;
    }
    QString shown = name;
    // A raw unit and U+FFFD are one UTF-16 unit each, so the indexes into name and shown stay
    // aligned while units are replaced.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (isRawByte(name, i)) {
            shown[i] = QChar::ReplacementCharacter;
        }
    }
    return shown;
}

QString AbsoluteName(const QString& path) {
    if (path.startsWith(u'/')) {
        return QDir::cleanPath(path);
    }
    // getcwd with a null buffer and size 0 allocates a buffer of the needed size, which is freed
    // below. If the working folder cannot be read, the relative path is returned unchanged.
    char* current = ::getcwd(nullptr, 0);
    if (!current) {
        return path;
    }
    const QString folder = NameFromNative(QByteArray(current));
    std::free(current);
    // cleanPath resolves "." and ".." by name only: working folder /home/u and path ../x give
    // /home/x.
    return QDir::cleanPath(folder + u'/' + path);
}

std::optional<QList<FolderEntry>> ReadFolder(const QString& folder) {
    const int fd = ::open(NativeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    // On success the stream owns fd and closedir closes it; on failure fd is closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    QList<FolderEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        FolderEntry::Type type = FolderEntry::Type::Other;
        switch (entry->d_type) {
            case DT_REG:
                type = FolderEntry::Type::File;
                break;
            case DT_DIR:
                type = FolderEntry::Type::Folder;
                break;
            case DT_LNK:
                type = FolderEntry::Type::Link;
                break;
            case DT_UNKNOWN: {
                // Some file systems leave the type to a stat call.
                struct stat st {};
                // The stat is relative to the open folder and does not follow links, so a link is
                // reported as Link; if it fails, the entry stays Other.
                if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                    type = typeOfMode(st.st_mode);
                }
                break;
            }
            default:
                break;
        }
        entries.append(FolderEntry{NameFromNative(QByteArray(name)), type});
    }
    ::closedir(dir);
    return entries;
}

std::optional<PathInfo> InfoOfPath(const QString& path, bool followLinks) {
    struct stat st {};
    const QByteArray native = NativeName(path);
    const int result =
        followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st);
    if (result != 0) {
        return std::nullopt;
    }
    return PathInfo{typeOfMode(st.st_mode), qint64(st.st_size)};
}

bool PathExists(const QString& path) {
    return InfoOfPath(path, false).has_value();
}

bool LeadsToFolder(const QString& path) {
    const std::optional<PathInfo> info = InfoOfPath(path, true);
    return info && info->type == FolderEntry::Type::Folder;
}

}  // namespace lorvane
