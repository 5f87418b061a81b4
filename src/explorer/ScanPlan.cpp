#include "explorer/ScanPlan.h"

#include <QStringList>

#include "app/FileNames.h"

#include "explorer/ExtensionLists.h"
#include "explorer/NaturalNameOrder.h"

namespace lorvane {

QString FolderWithSeparator(const QString& path) {
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

QList<ExplorerEntry> PlanScan(const QString& extList, const QString& path) {
    const QString folder = FolderWithSeparator(path);
    QStringList folders;
    QStringList files;
    // One pass over the directory, every name (UTF-8 or not): the entry type comes from the
    // directory entry itself, so only links cost a stat call. FIFOs, devices and broken links are
    // no items.
    for (const FolderEntry& entry : ReadFolder(folder).value_or(QList<FolderEntry>())) {
        FolderEntry::Type type = entry.type;
        if (type == FolderEntry::Type::Link) {
            const std::optional<PathInfo> target = InfoOfPath(folder + entry.name, true);
            type = target ? target->type : FolderEntry::Type::Other;
        }
        if (type == FolderEntry::Type::Folder) {
            folders.push_back(entry.name);
        } else if (type == FolderEntry::Type::File && HasListedExtension(extList, entry.name)) {
            files.push_back(entry.name);
        }
    }
    const NaturalNameOrder order;
    folders = order.sorted(std::move(folders));
    files = order.sorted(std::move(files));

    QList<ExplorerEntry> plan;
    plan.reserve(folders.size() + files.size());
    for (const QString& name : std::as_const(folders)) {
        plan.push_back(ExplorerEntry{folder + name, true});
    }
    for (const QString& name : std::as_const(files)) {
        plan.push_back(ExplorerEntry{folder + name, false});
    }
    return plan;
}

}  // namespace lorvane
