#pragma once

#include <QString>

#include <optional>

namespace lorvane {

// An exclusive lock (flock) on a lock file of its own, held from construction to destruction, for
// one read-modify-write of a file that other copies of the program (and other sessions of the same
// user) may change at the same time. The file that is changed cannot carry the lock itself: it is
// replaced by a rename on every write. The lock file is created when missing, and opened read-only
// where it cannot be written; it blocks until the lock is had.
class ExclusiveFileLock {
public:
    explicit ExclusiveFileLock(const QString& lockFilePath);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock&) = delete;
    ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;

    // False when the lock file could be neither created nor opened.
    bool isLocked() const { return m_fd >= 0; }

    // A count of the changes made under the lock, kept in the lock file: every writer advances
    // it while it holds the lock, so that a holder can tell whether anyone wrote since it last
    // looked without reading the locked-for file again. Nothing when it cannot be read.
    std::optional<quint64> changeCount() const;
    // False when the count cannot be written (a read-only lock file).
    bool setChangeCount(quint64 count);

private:
    int m_fd = -1;
};

}  // namespace lorvane
