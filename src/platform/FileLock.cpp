/*
 * Holds a flock on a lock file for the object's lifetime and keeps a 64-bit change count in the
 * file's first eight bytes. The constructor opens or creates the file, falls back to read-only,
 * and then waits for the lock. changeCount and setChangeCount read and write the count through
 * that locked descriptor, and the destructor's close releases the lock.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace lorvane {

ExclusiveFileLock::ExclusiveFileLock(const QString& lockFilePath) {
    const QByteArray name = QFile::encodeName(lockFilePath);
    // Without blocking: a FIFO put in the lock file's place must not hang the program.
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (m_fd < 0) {
        // A file that cannot be opened for writing can still be locked read-only; setChangeCount
        // then fails.
        m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (m_fd < 0) {
        return;
    }
    // The wait is retried when a signal interrupts it; any other error leaves the object unlocked.
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

std::optional<quint64> ExclusiveFileLock::changeCount() const {
    if (m_fd < 0) {
        return std::nullopt;
    }
    unsigned char bytes[8] = {};
    const ssize_t n = ::pread(m_fd, bytes, sizeof bytes, 0);
    if (n == 0) {
        return 0;  // a new lock file: nothing counted yet
    }
    // A short read, e.g. 3 bytes, gives no count.
    if (n != ssize_t(sizeof bytes)) {
        return std::nullopt;
    }
    quint64 count = 0;
    // The count is little-endian: bytes 01 00 00 00 00 00 00 00 give 1.
    for (int i = 7; i >= 0; --i) {
        count = (count << 8) | bytes[i];
    }
    return count;
}

bool ExclusiveFileLock::setChangeCount(quint64 count) {
    unsigned char bytes[8];
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(count & 0xff);
        count >>= 8;
    }
    return m_fd >= 0 && ::pwrite(m_fd, bytes, sizeof bytes, 0) == ssize_t(sizeof bytes);
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

}  // namespace lorvane
