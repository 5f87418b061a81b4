/*
 * Carries out copy, move, delete or trash, and rename requests on a POSIX file system, with
 * shell-style questions and error messages. XdgShellFileOperation::run makes one Operation per
 * request. Operation::run makes the sources absolute, checks that each exists, and dispatches on
 * the function. Every error goes through fail, which sets the result code and m_stopped and,
 * unless NoErrorUi is set, shows one message; the loops test m_stopped before each next source.
 * Files and folders are built under temporary names in the destination folder and renamed into
 * place, and a move across file systems becomes a checked copy followed by removal of the source.
 */
#include "platform/XdgShellFileOperation.h"

#include "app/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lorvane {

namespace {

// Every path goes to the file system by its own bytes: a name need not be UTF-8.
QByteArray bytes(const QString& path) {
    return NativeName(path);
}

// lstat describes a symbolic link itself, never its target. It returns false when the path is
// missing or cannot be reached.
bool lstatPath(const QString& path, struct stat& st) {
    return ::lstat(bytes(path).constData(), &st) == 0;
}

bool exists(const QString& path) {
    struct stat st {};
    return lstatPath(path, st);
}

// A link to a folder is not a real folder here, so it is removed or copied as a link.
bool isRealDir(const QString& path) {
    struct stat st {};
    return lstatPath(path, st) && S_ISDIR(st.st_mode);
}

QString cleanAbsolute(const QString& path) {
    return AbsoluteName(path);
}

QString nameOf(const QString& path) {
    return QFileInfo(path).fileName();
}

// The file name as a message shows it.
QString shownNameOf(const QString& path) {
    return DisplayName(nameOf(path));
}

// Unlisted errno values, EXDEV among them, become Failed. ENOTEMPTY counts as FileExists, since a
// rename onto a non-empty folder reports it.
int codeForErrno(int error) {
    switch (error) {
        case 0:
            return ShellResult::Ok;
        case EACCES:
        case EPERM:
        case EROFS:
            return ShellResult::AccessDenied;
        case ENOSPC:
        case EDQUOT:
            return ShellResult::DiskFull;
        case ENOENT:
            return ShellResult::FileNotFound;
        case ENOTDIR:
            return ShellResult::PathNotFound;
        case EEXIST:
        case ENOTEMPTY:
            return ShellResult::FileExists;
        case ENAMETOOLONG:
            return ShellResult::InvalidName;
        default:
            return ShellResult::Failed;
    }
}

// For Failed and any other unlisted code, the text is the system's strerror text with a full stop,
// or a generic sentence when error is 0.
QString reasonFor(int code, int error) {
    switch (code) {
        case ShellResult::AccessDenied:
            return QStringLiteral("Access is denied.");
        case ShellResult::DiskFull:
            return QStringLiteral("There is not enough space on the disk.");
        case ShellResult::FileNotFound:
            return QStringLiteral("The system cannot find the file specified.");
        case ShellResult::PathNotFound:
            return QStringLiteral("The system cannot find the path specified.");
        case ShellResult::FileExists:
            return QStringLiteral(
                "A file with the name you specified already exists. Specify a different file "
                "name.");
        case ShellResult::InvalidName:
            return QStringLiteral("The file name is not valid.");
        case ShellResult::SameFile:
            return QStringLiteral("The source and destination file names are the same.");
        default:
            return error ? QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.')
                         : QStringLiteral("An unexpected error occurred.");
    }
}

// Renames without ever replacing what is at the destination.
int renameNoReplace(const QString& from, const QString& to) {
    // RENAME_NOREPLACE makes the kernel refuse, in the same step, when to already exists. The
    // result is 0 or an errno value.
    if (::renameat2(AT_FDCWD, bytes(from).constData(), AT_FDCWD, bytes(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS mean the flag or the call is not supported here; any other error is
    // returned as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name.
    if (exists(to))
        return EEXIST;
    // Returns 0, or the errno value rename left.
    return ::rename(bytes(from).constData(), bytes(to).constData()) == 0 ? 0 : errno;
}

// Whether folder is the folder of st or lies inside it, by what the folders are rather than by
// their names: every folder on the real path up from folder, compared by device and inode.
bool isWithinFolder(const QString& folder, const struct stat& st) {
    // Links in folder's path are resolved first. Then each folder going up is compared to st by
    // device and inode: /a/b/c tests /a/b/c, /a/b, /a, then /. An unresolvable folder gives false.
    char* resolved = ::realpath(bytes(folder).constData(), nullptr);
    if (!resolved) {
        return false;
    }
    QByteArray path(resolved);
    std::free(resolved);
    for (;;) {
        struct stat here {};
        if (::stat(path.constData(), &here) == 0 && here.st_dev == st.st_dev &&
            here.st_ino == st.st_ino) {
            return true;
        }
        // A slash at index 0 means one component under the root is left, or the root itself, which
        // was already compared above; only / remains to test.
        const qsizetype slash = path.lastIndexOf('/');
        if (slash <= 0) {
            return path != "/" && ::stat("/", &here) == 0 && here.st_dev == st.st_dev &&
                   here.st_ino == st.st_ino;
        }
        path.truncate(slash);
    }
}

// Removes a temporary this operation made, by the folder it was made in rather than by its path:
// the destination folder may have been renamed or moved meanwhile, and the temporary must not be
// left wherever it went.
void removeEntryAt(int folderFd, const QByteArray& name) {
    struct stat st {};
    // The name is looked up relative to the held folder without following links, so the entry is
    // found even after the folder moved.
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    // A folder is opened relative to its parent with O_NOFOLLOW and emptied depth first before
    // AT_REMOVEDIR. Its names are all collected first, so readdir never runs over a folder that is
    // being changed.
    if (S_ISDIR(st.st_mode)) {
        const int fd =
            ::openat(folderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            if (DIR* dir = ::fdopendir(fd)) {
                std::vector<QByteArray> names;
                while (const dirent* entry = ::readdir(dir)) {
                    const QByteArray entryName(entry->d_name);
                    if (entryName != "." && entryName != "..") {
                        names.push_back(entryName);
                    }
                }
                for (const QByteArray& entryName : names) {
                    // dirfd gives the descriptor of the folder just read, so children are removed
                    // relative to it, not by path.
                    removeEntryAt(::dirfd(dir), entryName);
                }
                ::closedir(dir);
            } else {
                ::close(fd);
            }
        }
        ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR);
    } else {
        ::unlinkat(folderFd, name.constData(), 0);
    }
}

// The folder a temporary is made in, held open until the work is done.
class FolderHandle {
public:
    // m_fd stays -1 when the folder cannot be opened; removeTemporary then falls back to unlinking
    // by path.
    explicit FolderHandle(const QString& folder)
        : m_fd(::open(bytes(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderHandle() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    // Copies are refused, since two handles would close one descriptor twice.
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Removes the temporary made under the given path, wherever its folder is now.
    void removeTemporary(const QByteArray& temporaryPath) const {
        // Only the last component is used against the held folder: "dst/.lorvane-XXXXXX", as
        // filled in by mkdtemp or mkostemp, gives ".lorvane-" plus those six characters.
        const QByteArray name = temporaryPath.mid(temporaryPath.lastIndexOf('/') + 1);
        if (m_fd >= 0) {
            removeEntryAt(m_fd, name);
        } else {
            ::unlink(temporaryPath.constData());
        }
    }

private:
    int m_fd = -1;
};

// Sums the sizes of regular files without following links. Links, devices and other non-folders
// add 0 bytes, and fileCount, when given, counts every non-folder. A missing path or unreadable
// folder adds nothing.
qint64 treeSize(const QString& path, qint64* fileCount = nullptr) {
    struct stat st {};
    if (!lstatPath(path, st))
        return 0;
    if (!S_ISDIR(st.st_mode)) {
        if (fileCount)
            ++*fileCount;
        return S_ISREG(st.st_mode) ? qint64(st.st_size) : 0;
    }
    qint64 total = 0;
    for (const FolderEntry& entry : ReadFolder(path).value_or(QList<FolderEntry>()))
        total += treeSize(path + QLatin1Char('/') + entry.name, fileCount);
    return total;
}

// Removes as much of the tree as it can; false (errno set) when anything is left.
bool removeTree(const QString& path) {
    // A non-folder, including a link to a folder, is unlinked itself.
    if (!isRealDir(path))
        return ::unlink(bytes(path).constData()) == 0;
    const std::optional<QList<FolderEntry>> entries = ReadFolder(path);
    // The first error seen is kept while the rest is still removed; errno is set from it at the
    // end.
    int error = entries ? 0 : errno;
    for (const FolderEntry& entry : entries.value_or(QList<FolderEntry>())) {
        if (!removeTree(path + QLatin1Char('/') + entry.name) && error == 0)
            error = errno;
    }
    if (::rmdir(bytes(path).constData()) != 0 && error == 0)
        error = errno;
    errno = error;
    return error == 0;
}

// A default Failure means success. error is an errno value used for the message when reason is
// empty.
struct Failure {
    int code = ShellResult::Ok;
    int error = 0;
    QString reason;  // overrides the reason of the code
};

class Operation {
public:
    // The request, prompts and trash are held by reference for the length of one run.
    Operation(Prompts& prompts, const XdgTrash& trash, const ShellFileOperationRequest& request)
        : m_prompts(prompts), m_trash(trash), m_request(request) {}

    ShellFileOperationResult run();

private:
    bool confirm(const QString& text, const QString& caption, MessageIcon icon);
    MessageResult ask(const QString& text, const QString& caption, MessageButtons buttons,
                      MessageIcon icon);
    void fail(const QString& path, Failure failure);
    bool reportProgress(const QString& path);

    void runDelete(const QStringList& sources);
    void runRename(const QString& source);
    void runCopyOrMove(const QStringList& sources);
    bool transfer(const QString& source, QString destination);

    Failure copyEntry(const QString& source, const QString& destination, bool replace,
                      bool followLink);
    Failure copyTreeInto(const QString& source, const QString& destination);
    Failure copyFileContent(const QString& source, const QString& destination, bool replace);

    bool isMove() const { return m_request.function == ShellFunction::Move; }

    Prompts& m_prompts;
    const XdgTrash& m_trash;
    const ShellFileOperationRequest& m_request;
    ShellFileOperationResult m_result;
    // Set by fail and by a Cancel answer; the loops over sources test it before each next one.
    bool m_stopped = false;
    // Bytes of file content copied so far, together with the total counted up front. Both stay 0
    // for delete and rename.
    qint64 m_bytesDone = 0;
    qint64 m_bytesTotal = 0;
};

MessageResult Operation::ask(const QString& text, const QString& caption, MessageButtons buttons,
                             MessageIcon icon) {
    // NoConfirmation answers Yes to every question, including replacing a file and deleting
    // permanently when the trash cannot take an item.
    if (m_request.flags & ShellFlags::NoConfirmation)
        return MessageResult::Yes;
    return m_prompts.messageBox(text, buttons, icon, caption);
}

bool Operation::confirm(const QString& text, const QString& caption, MessageIcon icon) {
    if (ask(text, caption, MessageButtons::YesNo, icon) == MessageResult::Yes)
        return true;
    // A No here ends the whole operation as cancelled.
    m_result.anyOperationsAborted = true;
    m_result.code = ShellResult::Cancelled;
    m_stopped = true;
    return false;
}

void Operation::fail(const QString& path, Failure failure) {
    m_stopped = true;
    // A cancellation is recorded without any message.
    if (failure.code == ShellResult::Cancelled) {
        m_result.anyOperationsAborted = true;
        m_result.code = ShellResult::Cancelled;
        return;
    }
    m_result.code = failure.code;
    // NoErrorUi still sets the result code; only the message is skipped.
    if (m_request.flags & ShellFlags::NoErrorUi)
        return;
    QString verb;
    QString caption;
    switch (m_request.function) {
        case ShellFunction::Copy:
            verb = QStringLiteral("copy");
            caption = QStringLiteral("Error Copying File or Folder");
            break;
        case ShellFunction::Move:
            verb = QStringLiteral("move");
            caption = QStringLiteral("Error Moving File or Folder");
            break;
        case ShellFunction::Delete:
            verb = QStringLiteral("delete");
            caption = QStringLiteral("Error Deleting File or Folder");
            break;
        case ShellFunction::Rename:
            verb = QStringLiteral("rename");
            caption = QStringLiteral("Error Renaming File or Folder");
            break;
    }
    // A reason given with the failure replaces the code's standard text.
    const QString reason =
        failure.reason.isEmpty() ? reasonFor(failure.code, failure.error) : failure.reason;
    m_prompts.messageBox(QStringLiteral("Cannot %1 %2: %3").arg(verb, shownNameOf(path), reason),
                         MessageButtons::Ok, MessageIcon::Critical, caption);
}

bool Operation::reportProgress(const QString& path) {
    if (!m_request.progress)
        return true;
    // The callback returns false to cancel; without one, the work always goes on.
    return m_request.progress(ShellProgress{m_bytesDone, m_bytesTotal, path});
}

ShellFileOperationResult Operation::run() {
    QStringList sources;
    // Sources are made absolute and clean first, so later comparisons between destination and
    // source work on the same form of path.
    for (const QString& source : m_request.sources())
        sources.append(cleanAbsolute(source));
    if (sources.isEmpty()) {
        m_result.code = ShellResult::InvalidParameter;
        return m_result;
    }
    // Every source is checked before anything is done, so a missing one fails the request with
    // nothing changed.
    for (const QString& source : sources) {
        if (!exists(source)) {
            fail(source, {ShellResult::FileNotFound, ENOENT, {}});
            return m_result;
        }
    }
    switch (m_request.function) {
        case ShellFunction::Delete:
            runDelete(sources);
            break;
        case ShellFunction::Rename:
            // Rename takes exactly one source; any other count gives InvalidParameter without a
            // message.
            if (sources.size() != 1)
                m_result.code = ShellResult::InvalidParameter;
            else
                runRename(sources.first());
            break;
        case ShellFunction::Copy:
        case ShellFunction::Move:
            runCopyOrMove(sources);
            break;
    }
    return m_result;
}

void Operation::runDelete(const QStringList& sources) {
    // AllowUndo sends items to the trash; otherwise they are deleted permanently. One question
    // covers all the sources.
    const bool toTrash = m_request.flags & ShellFlags::AllowUndo;
    if (sources.size() == 1) {
        const QString name = shownNameOf(sources.first());
        const bool folder = isRealDir(sources.first());
        QString text;
        if (toTrash)
            text = folder ? QStringLiteral(
                                "Are you sure you want to move the folder '%1' and all its "
                                "contents to the Trash?")
                          : QStringLiteral("Are you sure you want to move '%1' to the Trash?");
        else
            text = folder ? QStringLiteral(
                                "Are you sure you want to permanently delete the folder "
                                "'%1' and all its contents?")
                          : QStringLiteral("Are you sure you want to permanently delete '%1'?");
        if (!confirm(text.arg(name),
                     folder ? QStringLiteral("Confirm Folder Delete")
                            : QStringLiteral("Confirm File Delete"),
                     toTrash ? MessageIcon::Question : MessageIcon::Exclamation))
            return;
    } else {
        const QString text =
            toTrash ? QStringLiteral("Are you sure you want to move these %1 items to the Trash?")
                    : QStringLiteral("Are you sure you want to permanently delete these %1 items?");
        if (!confirm(text.arg(sources.size()), QStringLiteral("Confirm Multiple File Delete"),
                     toTrash ? MessageIcon::Question : MessageIcon::Exclamation))
            return;
    }

    for (const QString& source : sources) {
        if (m_stopped)
            return;
        // Progress is reported once per source with byte counts of 0, and a false return cancels
        // before that source is touched.
        if (!reportProgress(source)) {
            fail(source, {ShellResult::Cancelled, 0, {}});
            return;
        }
        if (toTrash) {
            const XdgTrash::Outcome outcome = m_trash.moveToTrash(source);
            if (outcome.status == XdgTrash::Status::Trashed)
                continue;
            // Failed ends the operation. Any other status means no trash can take the item, and
            // the user may choose to delete it permanently.
            if (outcome.status == XdgTrash::Status::Failed) {
                fail(source, {codeForErrno(outcome.error), outcome.error, {}});
                return;
            }
            const MessageResult answer = ask(
                QStringLiteral("'%1' cannot be moved to the Trash: no trash folder can take it.\n\n"
                               "Do you want to delete it permanently?")
                    .arg(shownNameOf(source)),
                QStringLiteral("Delete File"), MessageButtons::YesNoCancel,
                MessageIcon::Exclamation);
            // No skips this item but still marks the result cancelled; Cancel stops everything.
            if (answer != MessageResult::Yes) {
                m_result.anyOperationsAborted = true;
                m_result.code = ShellResult::Cancelled;
                if (answer == MessageResult::No)
                    continue;
                m_stopped = true;
                return;
            }
        }
        // errno is cleared, so a removeTree that fails without setting it reports EACCES.
        errno = 0;
        if (!removeTree(source)) {
            const int error = errno ? errno : EACCES;
            fail(source, {codeForErrno(error), error, {}});
            return;
        }
    }
}

void Operation::runRename(const QString& source) {
    const QString target = cleanAbsolute(m_request.target);
    const QString newName = nameOf(m_request.target);
    // The new name must be non-empty and stay in the same folder. A target whose folder differs
    // from the source's, such as one with a / in the new name, is refused.
    if (m_request.target.isEmpty() || newName.isEmpty() ||
        QFileInfo(target).path() != QFileInfo(source).path()) {
        fail(source, {ShellResult::InvalidName, 0,
                      QStringLiteral("A file name cannot be empty or contain the character /.")});
        return;
    }
    // Renaming to the same path succeeds and does nothing.
    if (target == source)
        return;
    // Checked first to give the shell's message; renameNoReplace still refuses a name that appears
    // in the meantime.
    if (exists(target)) {
        fail(source, {ShellResult::FileExists, EEXIST, {}});
        return;
    }
    const int error = renameNoReplace(source, target);
    if (error)
        fail(source, {codeForErrno(error), error, {}});
}

void Operation::runCopyOrMove(const QStringList& sources) {
    if (m_request.target.isEmpty()) {
        m_result.code = ShellResult::InvalidParameter;
        return;
    }
    const QString target = cleanAbsolute(m_request.target);
    // Several sources go into the target folder, each under its own name.
    if (sources.size() > 1) {
        // With several sources the target must lead to a folder. With one source, target is the
        // full destination name.
        if (!LeadsToFolder(target)) {
            fail(target, {ShellResult::PathNotFound, ENOENT, {}});
            return;
        }
    }
    // The total is counted before any copying, for the progress callback.
    for (const QString& source : sources)
        m_bytesTotal += treeSize(source);

    for (const QString& source : sources) {
        if (m_stopped)
            return;
        const QString destination =
            sources.size() > 1 ? target + QLatin1Char('/') + nameOf(source) : target;
        if (!transfer(source, destination))
            return;
    }
}

// Copies or moves one entry; false when the whole operation stops.
bool Operation::transfer(const QString& source, QString destination) {
    struct stat sourceSt {};
    // lstat, so a link to a folder is handled as a link, not as a folder.
    lstatPath(source, sourceSt);
    const bool sourceIsDir = S_ISDIR(sourceSt.st_mode);

    if (destination == source) {
        if (isMove()) {
            fail(source, {ShellResult::SameFile, 0, {}});
            return false;
        }
        // A copy onto itself is made beside it, as the shell does.
        const QFileInfo info(source);
        // Example: "x.tar.gz" gives "x.tar - Copy.gz", then "x.tar - Copy (2).gz"; a folder "f"
        // gives "f - Copy", then "f - Copy (2)".
        const QString stem = sourceIsDir ? info.fileName() : info.completeBaseName();
        const QString suffix =
            sourceIsDir || info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
        for (int n = 1;; ++n) {
            destination = info.path() + QLatin1Char('/') + stem + QStringLiteral(" - Copy") +
                          (n > 1 ? QStringLiteral(" (%1)").arg(n) : QString()) + suffix;
            if (!exists(destination))
                break;
        }
    }
    const QString parent = QFileInfo(destination).path();
    // Checked by name first (the folder may not exist), then by what the folders are, so that a
    // link or a bind mount leading into the source cannot start a copy that grows into itself
    // until the disk is full.
    if (sourceIsDir &&
        (destination.startsWith(source + QLatin1Char('/')) || isWithinFolder(parent, sourceSt))) {
        fail(source,
             {ShellResult::Failed, 0,
              QStringLiteral("The destination folder is a subfolder of the source folder.")});
        return false;
    }
    if (!LeadsToFolder(parent)) {
        fail(source, {ShellResult::PathNotFound, ENOENT, {}});
        return false;
    }

    bool replace = false;
    struct stat destinationSt {};
    if (lstatPath(destination, destinationSt)) {
        // A folder never merges into or replaces anything, and nothing replaces a folder. Only a
        // file over a file asks the user.
        if (sourceIsDir || S_ISDIR(destinationSt.st_mode)) {
            fail(source, {ShellResult::FileExists, EEXIST,
                          QStringLiteral("The destination already contains an item named '%1'.")
                              .arg(shownNameOf(destination))});
            return false;
        }
        const MessageResult answer =
            ask(QStringLiteral("This folder already contains a file named '%1'.\n\n"
                               "Would you like to replace the existing file with this one?")
                    .arg(shownNameOf(destination)),
                QStringLiteral("Confirm File Replace"), MessageButtons::YesNoCancel,
                MessageIcon::Question);
        // No returns true, so the next source goes on, but the result is marked cancelled. Cancel
        // stops the whole operation.
        if (answer != MessageResult::Yes) {
            m_result.anyOperationsAborted = true;
            m_result.code = ShellResult::Cancelled;
            if (answer != MessageResult::No)
                m_stopped = true;
            return answer == MessageResult::No;
        }
        replace = true;
    }

    if (isMove()) {
        // A confirmed replace uses plain rename, which replaces the file in one step; otherwise
        // the move refuses to replace.
        const int error =
            replace
                ? (::rename(bytes(source).constData(), bytes(destination).constData()) == 0 ? 0
                                                                                            : errno)
                : renameNoReplace(source, destination);
        if (error == 0) {
            // Bytes of a move done by rename are counted after it, measured at the new place.
            m_bytesDone += treeSize(destination);
            return true;
        }
        // EXDEV means another file system: the move falls through to copy and remove.
        if (error != EXDEV) {
            fail(source, {codeForErrno(error), error, {}});
            return false;
        }
    }

    // For a copy, a source that is a link is followed and what it leads to is copied; for a move,
    // the link itself is copied.
    const Failure copied = copyEntry(source, destination, replace, !isMove());
    if (copied.code != ShellResult::Ok) {
        fail(source, copied);
        return false;
    }
    if (!isMove())
        return true;

    // Across file systems: the source goes only once the copy is known to be whole.
    qint64 sourceFiles = 0;
    qint64 copiedFiles = 0;
    const qint64 sourceSize = treeSize(source, &sourceFiles);
    // Compares the regular-file bytes and the counts of non-folders in both trees. A mismatch
    // removes the copy and leaves the source in place.
    if (treeSize(destination, &copiedFiles) != sourceSize || copiedFiles != sourceFiles) {
        removeTree(destination);
        fail(source, {ShellResult::Failed, EIO, {}});
        return false;
    }
    errno = 0;
    // If the source cannot be removed after a good copy, both trees remain and the error is
    // reported.
    if (!removeTree(source)) {
        const int error = errno ? errno : EACCES;
        fail(source, {codeForErrno(error), error, {}});
        return false;
    }
    return true;
}

Failure Operation::copyEntry(const QString& source, const QString& destination, bool replace,
                             bool followLink) {
    struct stat st {};
    lstatPath(source, st);
    if (S_ISLNK(st.st_mode) && !followLink) {
        // readlink does not terminate the text, so the result is cut to the n bytes it returned.
        QByteArray raw(4096, '\0');
        const ssize_t n = ::readlink(bytes(source).constData(), raw.data(), size_t(raw.size()));
        if (n < 0)
            return {codeForErrno(errno), errno, {}};
        raw.truncate(int(n));
        if (::symlink(raw.constData(), bytes(destination).constData()) != 0)
            return {codeForErrno(errno), errno, {}};
        return {};
    }
    // With followLink, a link also goes to copyFileContent, whose open reads through it.
    if (!S_ISDIR(st.st_mode))
        return copyFileContent(source, destination, replace);

    // A folder is built whole under a temporary name and renamed into place at the end.
    const FolderHandle folder(QFileInfo(destination).path());
    // mkdtemp fills in the XXXXXX in place, inside the destination folder, so the final rename
    // stays within one file system.
    QByteArray temp = bytes(QFileInfo(destination).path() + QStringLiteral("/.lorvane-XXXXXX"));
    if (!::mkdtemp(temp.data()))
        return {codeForErrno(errno), errno, {}};
    const QString tempPath = NameFromNative(temp);
    Failure failure = copyTreeInto(source, tempPath);
    if (failure.code == ShellResult::Ok) {
        ::chmod(temp.constData(), st.st_mode & 07777);
        if (const int error = renameNoReplace(tempPath, destination))
            failure = {codeForErrno(error), error, {}};
    }
    // On any failure the temporary tree is removed through the held folder handle.
    if (failure.code != ShellResult::Ok)
        folder.removeTemporary(temp);
    return failure;
}

Failure Operation::copyTreeInto(const QString& source, const QString& destination) {
    // A folder that cannot be read fails the copy rather than being copied empty.
    const std::optional<QList<FolderEntry>> entries = ReadFolder(source);
    if (!entries)
        return {codeForErrno(errno), errno, {}};
    for (const FolderEntry& entry : *entries) {
        const QString from = source + QLatin1Char('/') + entry.name;
        const QString to = destination + QLatin1Char('/') + entry.name;
        struct stat st {};
        if (!lstatPath(from, st))
            return {codeForErrno(errno), errno, {}};
        Failure failure;
        if (S_ISDIR(st.st_mode)) {
            // Created as 0700 so it can be filled, then given the source's mode after its contents
            // are in.
            if (::mkdir(bytes(to).constData(), 0700) != 0)
                return {codeForErrno(errno), errno, {}};
            failure = copyTreeInto(from, to);
            ::chmod(bytes(to).constData(), st.st_mode & 07777);
        } else if (S_ISLNK(st.st_mode)) {
            // Links inside a tree are always copied as links, never followed.
            failure = copyEntry(from, to, false, false);
        } else if (S_ISREG(st.st_mode)) {
            failure = copyFileContent(from, to, false);
        } else {
            continue;  // sockets, fifos and devices are not copied
        }
        if (failure.code != ShellResult::Ok)
            return failure;
    }
    return {};
}

Failure Operation::copyFileContent(const QString& source, const QString& destination,
                                   bool replace) {
    // open follows links, so a followed link copies its target's data.
    const int in = ::open(bytes(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return {codeForErrno(errno), errno, {}};
    struct stat st {};
    ::fstat(in, &st);

    const FolderHandle folder(QFileInfo(destination).path());
    QByteArray temp = bytes(QFileInfo(destination).path() + QStringLiteral("/.lorvane-XXXXXX"));
    // The content goes to a temporary file in the destination folder, named by mkostemp.
    const int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return {codeForErrno(error), error, {}};
    }

    Failure failure;
    // A 1 MiB buffer.
    std::vector<char> buffer(1 << 20);
    // Progress is reported before the first read and after each block, so a cancel takes effect
    // between blocks.
    if (!reportProgress(source))
        failure = {ShellResult::Cancelled, 0, {}};
    while (failure.code == ShellResult::Ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0) {
            // An interrupted read is simply retried.
            if (errno == EINTR)
                continue;
            failure = {codeForErrno(errno), errno, {}};
            break;
        }
        if (n == 0)
            break;
        // Writes may be partial, so the loop runs until the whole block is out; an interrupted
        // write is retried.
        for (ssize_t written = 0; written < n && failure.code == ShellResult::Ok;) {
            const ssize_t w = ::write(out, buffer.data() + written, size_t(n - written));
            if (w < 0 && errno != EINTR)
                failure = {codeForErrno(errno), errno, {}};
            else if (w > 0)
                written += w;
        }
        // Grows by each block read, for the next progress report.
        m_bytesDone += n;
        if (failure.code == ShellResult::Ok && !reportProgress(source))
            failure = {ShellResult::Cancelled, 0, {}};
    }
    ::close(in);
    if (failure.code == ShellResult::Ok) {
        ::fchmod(out, st.st_mode & 07777);
        // The copy gets the source's permission bits and its access and modification times. Only
        // fsync's result decides success here.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        // fsync comes before the rename, so the final name is only given to data already on disk.
        if (::fsync(out) != 0)
            failure = {codeForErrno(errno), errno, {}};
    }
    // An error from close also fails the copy.
    if (::close(out) != 0 && failure.code == ShellResult::Ok)
        failure = {codeForErrno(errno), errno, {}};
    if (failure.code == ShellResult::Ok) {
        const QString tempPath = NameFromNative(temp);
        // A confirmed replace swaps the file in with plain rename; otherwise the copy refuses to
        // replace an existing name.
        const int error =
            replace ? (::rename(temp.constData(), bytes(destination).constData()) == 0 ? 0 : errno)
                    : renameNoReplace(tempPath, destination);
        if (error)
            failure = {codeForErrno(error), error, {}};
    }
    // The temporary file is removed on any failure, including a cancel.
    if (failure.code != ShellResult::Ok)
        folder.removeTemporary(temp);
    return failure;
}

}  // namespace

// prompts is held by reference; trash is moved in and kept.
XdgShellFileOperation::XdgShellFileOperation(Prompts& prompts, XdgTrash trash)
    : m_prompts(prompts), m_trash(std::move(trash)) {}

ShellFileOperationResult XdgShellFileOperation::run(const ShellFileOperationRequest& request) {
    // A fresh Operation per request, so the stop flag, byte counts and result never carry over
    // between calls.
    Operation operation(m_prompts, m_trash, request);
    return operation.run();
}

}  // namespace lorvane
