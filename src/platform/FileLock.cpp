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
        m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
    if (m_fd < 0) {
        return;
    }
    while (::flock(m_fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
}

ExclusiveFileLock::~ExclusiveFileLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

}  // namespace lorvane
