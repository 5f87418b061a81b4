#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/FileNames.h"

namespace lorvane::testing {

// A file made by its own bytes: its name need not be UTF-8.
inline bool WriteRaw(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

// Empties a folder by its entries' own bytes. QTemporaryDir cannot: it skips names that are not
// UTF-8 and leaves the folder behind.
inline void RemoveContents(const QString& folder) {
    for (const FolderEntry& entry : ReadFolder(folder).value_or(QList<FolderEntry>())) {
        const QString path = folder + QLatin1Char('/') + entry.name;
        if (entry.type == FolderEntry::Type::Folder) {
            ::chmod(NativeName(path).constData(), 0700);
            RemoveContents(path);
            ::rmdir(NativeName(path).constData());
        } else {
            ::unlink(NativeName(path).constData());
        }
    }
}

// A temporary folder that goes away whatever names it holds.
class RawNameDir : public QTemporaryDir {
public:
    ~RawNameDir() {
        if (isValid()) {
            RemoveContents(path());
        }
    }
};

}  // namespace lorvane::testing
