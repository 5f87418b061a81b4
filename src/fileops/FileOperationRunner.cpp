/*
 * Runs one copy, move, delete or rename for a selection. RunFileOperation asks the picker for a
 * destination folder or the prompts for a new name, builds one shell request, sends it, and then
 * checks which sources are still on disk. joinTarget and renameTarget build the target path with a
 * single separator. The outcome records whether the request was sent, the shell's result, the
 * target, and which files are gone.
 */
#include "fileops/FileOperationRunner.h"

#include <QFileInfo>

#include "fileops/DestinationPicker.h"

namespace lorvane {

namespace {

// A dangling symlink counts as present: exists() follows the link and says false, but the link
// itself is still on disk.
bool onDisk(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

QString parentFolder(const QString& path) {
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 or no slash at all gives the root, so "/a" and "a" both give "/", while
    // "/a/b" gives "/a".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

}  // namespace

FileOperationRunner::FileOperationRunner(ShellFileOperation& shell, Prompts& prompts,
                                         DestinationPicker& picker)
    : m_shell(shell), m_prompts(prompts), m_picker(picker) {}

QString FileOperationRunner::joinTarget(const QString& folder, const QString& source) {
    const QString name = QFileInfo(source).fileName();
    // Folder "/x/" or "/x" with source "/a/b.png" gives "/x/b.png" either way.
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString FileOperationRunner::renameTarget(const QString& source, const QString& newName) {
    // A root parent would otherwise give "//name", which no list compares equal to.
    const QString parent = parentFolder(source);
    return parent.endsWith(QLatin1Char('/')) ? parent + newName
                                             : parent + QLatin1Char('/') + newName;
}

FileOperationOutcome FileOperationRunner::RunFileOperation(int opType, const QStringList& sources,
                                                           const QString& focused, QObject* owner) {
    FileOperationOutcome outcome;
    // Nothing selected or nothing focused returns an outcome with sent false, so callers change
    // nothing.
    if (sources.isEmpty() || focused.isEmpty())
        return outcome;

    ShellFileOperationRequest request;
    request.owner = owner;
    request.source = ShellFileOperationRequest::joinSources(sources);
    switch (opType) {
        case kCopyTo:
        case kMoveTo: {
            request.function = opType == kCopyTo ? ShellFunction::Copy : ShellFunction::Move;
            const QString folder = m_picker.ShowFileForm(opType, focused);
            if (folder.isEmpty())
                return outcome;
            // Several sources get the folder alone; one source gets a full name built from the
            // focused path, e.g. "/dst" and "/src/a.jpg" give "/dst/a.jpg".
            outcome.target = sources.size() > 1 ? folder : joinTarget(folder, focused);
            break;
        }
        case kDeleteToTrash:
        case kDeletePermanently:
            request.function = ShellFunction::Delete;
            // Only a move to the trash sets AllowUndo; a permanent delete sends flags 0.
            request.flags = opType == kDeleteToTrash ? ShellFlags::AllowUndo : 0;
            break;
        case kRename: {
            request.function = ShellFunction::Rename;
            // A rename acts on the focused path alone, whatever else is selected.
            request.source = ShellFileOperationRequest::joinSources({focused});
            const QString answer =
                m_prompts.inputBox(QStringLiteral("File Name:"), QStringLiteral("Rename File"),
                                   QFileInfo(focused).fileName());
            outcome.target = renameTarget(focused, answer);
            // Cancel, an empty name, "." or ".." all name a folder that exists.
            if (QFileInfo(outcome.target).isDir() || outcome.target == focused)
                return outcome;
            break;
        }
        default:
            return outcome;
    }
    request.target = outcome.target;

    outcome.sent = true;
    outcome.shell = m_shell.run(request);
    // The existence check runs after the shell returns and covers every source the request
    // carried, so a declined or partial operation shows as files still present.
    const QStringList asked = request.sources();
    for (const QString& source : asked) {
        if (!onDisk(source))
            outcome.gone.append(source);
    }
    outcome.focusedGone = !onDisk(focused);
    return outcome;
}

}  // namespace lorvane
