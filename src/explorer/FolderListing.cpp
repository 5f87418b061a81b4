#include "explorer/FolderListing.h"

#include "app/FileNames.h"

#include "explorer/ExtensionLists.h"
#include "explorer/NaturalNameOrder.h"
#include "explorer/WildcardPattern.h"

namespace lorvane {

QStringList GetImageList(const QString& extList, const QString& path, const QString& SearchStr) {
    QString folder = path;
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }

    const WildcardPattern pattern(SearchStr);
    QStringList names;
    // Regular files and links that lead to one, every name (UTF-8 or not). The type comes from
    // the directory entry itself, so ordinary files cost no stat call.
    for (const FolderEntry& entry : ReadFolder(folder).value_or(QList<FolderEntry>())) {
        if (!HasListedExtension(extList, entry.name) || !pattern.matches(entry.name)) {
            continue;
        }
        const bool file = entry.type == FolderEntry::Type::File ||
                          (entry.type == FolderEntry::Type::Link &&
                           InfoOfPath(folder + entry.name, true).value_or(PathInfo{}).type ==
                               FolderEntry::Type::File);
        if (file) {
            names.push_back(entry.name);
        }
    }

    names = NaturalNameOrder().sorted(std::move(names));
    if (names.size() > kMaxImageListSize) {
        names.resize(kMaxImageListSize);
    }
    for (QString& name : names) {
        name.prepend(folder);
    }
    return names;
}

}  // namespace lorvane
