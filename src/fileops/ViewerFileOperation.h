#pragma once

#include <QString>

#include "app/ImageList.h"
#include "fileops/FileOperationRunner.h"

namespace lorvane {

// What the viewer's list becomes after one of its file operations.
struct ViewerFileOperationResult {
    enum class Change {
        None,     // the file shown is still there: a copy, a cancel, a refusal, a declined question
        Renamed,  // the list names the new file at the same position
        Removed,  // the file left the list; the position is the image to show in its place
        Emptied,  // the only image left the list: nothing is left to show
    };
    Change change = Change::None;
    ImageList list;  // the viewer's list afterwards
    // RefreshImages(refreshFrom, refreshTo) to the browser; never when opened from the command
    // line.
    bool refreshBrowser = false;
    QString refreshFrom;
    QString refreshTo;

    bool changed() const { return change != Change::None; }
};

// The viewer's twin of the file operations: the image at the list's position is the source, and
// the list follows what happened on disk.
class ViewerFileOperation {
public:
    static ViewerFileOperationResult Run(FileOperationRunner& runner, int opType,
                                         const ImageList& list, bool bCommand, QObject* owner);

    static ViewerFileOperationResult apply(int opType, const FileOperationOutcome& outcome,
                                           const ImageList& list, bool bCommand);
};

}  // namespace lorvane
