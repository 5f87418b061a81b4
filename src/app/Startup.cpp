/*
 * Turns the program's arguments into a start plan and checks the paths given on the command line.
 * PlanStart compares the whole joined text with the two switches, then asks pathExists.
 * IsExistingPath, used as that test, expands a wildcard in the last name through ReadFolder.
 * ViewerStartPath and EarlyPhotoPath take an OpenViewer plan on to an absolute path and, for a
 * JPEG file, to the path to decode early.
 */
#include "app/Startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "app/FileNames.h"
#include "explorer/ExtensionLists.h"
#include "explorer/FolderListing.h"
#include "explorer/WildcardPattern.h"

namespace lorvane {

namespace {

const QLatin1StringView kAssociateSwitch{"/Associate"};
const QLatin1StringView kDeassociateSwitch{"/DeAssociate"};

#ifdef Q_OS_WIN
bool IsDriveRoot(const QString& text) {
    return text.endsWith(QLatin1String(":\\")) || text.endsWith(QLatin1String(":/"));
}

bool DriveExists(const QString& text) {
    const QChar letter = text.front().toUpper();
    for (const QFileInfo& drive : QDir::drives()) {
        const QString root = drive.absoluteFilePath();
        if (!root.isEmpty() && root.front().toUpper() == letter) {
            return true;
        }
    }
    return false;
}
#endif

// The folder is whatever comes before the last slash: "x*" searches ".", "/x*" searches "/" and
// "a/x*" searches "a".
bool AnyEntryMatches(const QString& text) {
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    QString folder;
    if (slash < 0) {
        folder = QStringLiteral(".");
    } else if (slash == 0) {
        folder = QStringLiteral("/");
    } else {
        folder = text.left(slash);
    }
    const WildcardPattern pattern(text.mid(slash + 1));
    // Any entry counts, as in a directory search: broken links, FIFOs, names that are not UTF-8.
    // "." and ".." are not taken as matches: an empty folder matches nothing.
    const std::optional<QList<FolderEntry>> entries = ReadFolder(folder);
    return entries &&
           std::any_of(entries->begin(), entries->end(), [&pattern](const FolderEntry& entry) {
               return pattern.matches(entry.name);
           });
}

}  // namespace

bool AsksForVersion(const QStringList& argsAfterProgram) {
    // Only the single argument counts; "--version" with anything after it is taken as command
    // text.
    return argsAfterProgram == QStringList{QStringLiteral("--version")};
}

QString VersionLine() {
    return QStringLiteral("Lorvane " LORVANE_VERSION_TEXT);
}

QString CommandTextFromArguments(const QStringList& argsAfterProgram) {
    // Arguments are joined with one space, so a path the shell split, such as "my" and
    // "photo.jpg", becomes whole again.
    return argsAfterProgram.join(QLatin1Char(' '));
}

bool IsExistingPath(const QString& text) {
#ifdef Q_OS_WIN
    if (IsDriveRoot(text)) {
        return DriveExists(text);
    }
#endif
    // A trailing slash never counts as an existing path, even when it names a folder.
    if (text.isEmpty() || text.endsWith(QLatin1Char('/'))) {
        return false;
    }
    const QString path = FileSystemPath(text);
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    if (WildcardPattern::HasWildcards(path.mid(nameStart))) {
        return AnyEntryMatches(path);
    }
    return PathExists(path);
}

QString FileSystemPath(const QString& text) {
    // QDir and QFile take a name that starts with a colon as a Qt resource; the "./" prefix keeps
    // it a relative file name.
    return text.startsWith(QLatin1Char(':')) ? QStringLiteral("./") + text : text;
}

QString ParentFolderOf(const QString& text) {
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    // A name with no slash gives an empty folder, and so does a name directly under the root:
    // "/a.jpg" gives "".
    return slash < 0 ? QString() : text.left(slash);
}

StartPlan PlanStart(const QString& commandText, const PathTest& pathExists) {
    StartPlan plan;
    if (commandText == kDeassociateSwitch) {
        plan.kind = StartKind::Deassociate;
    } else if (commandText == kAssociateSwitch) {
        plan.kind = StartKind::Associate;
    } else if (pathExists && pathExists(commandText)) {
        plan.kind = StartKind::OpenViewer;
        plan.path = commandText;
        plan.folder = ParentFolderOf(commandText);
    } else {
        plan.kind = StartKind::ShowBrowser;
    }
    return plan;
}

QString ViewerStartPath(const StartPlan& plan) {
    return QDir::isRelativePath(FileSystemPath(plan.path)) ? AbsoluteName(plan.path) : plan.path;
}

QString EarlyPhotoPath(const QString& commandText, const PathTest& pathExists) {
    const StartPlan plan = PlanStart(commandText, pathExists);
    // A file the viewer will not list and show would only hold up the browser.
    if (plan.kind != StartKind::OpenViewer ||
        !HasListedExtension(NormalizedExtList(QString(ExplorerExtensions)), plan.path))
        return {};
    const QString path = ViewerStartPath(plan);
    // A FIFO or a device is never opened.
    const std::optional<PathInfo> info = InfoOfPath(path, true);
    if (!info || info->type != FolderEntry::Type::File)
        return {};
    // O_NONBLOCK keeps the open from waiting if the name has become a FIFO since the check above.
    const int fd = ::open(NativeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    char head[3] = {};
    const bool jpeg = ::read(fd, head, sizeof head) == 3 && QByteArray(head, 3) == "\xFF\xD8\xFF";
    ::close(fd);
    return jpeg ? path : QString();
}

int FindImageIndex(const QStringList& ImagePaths, const QString& path) {
    // Only the first kMaxImageListSize paths are searched; a path past them, or absent, gives 0,
    // the first image.
    const qsizetype searched = std::min(ImagePaths.size(), kMaxImageListSize);
    for (qsizetype i = 0; i < searched; ++i) {
        if (ImagePaths[i] == path) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

}  // namespace lorvane
