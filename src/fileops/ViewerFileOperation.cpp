/*
 * Applies a file operation to the viewer's image list. Run sends the image at the list's position
 * as both source and focus, and apply turns the outcome into a new list plus an instruction for
 * the browser to refresh.
 */
#include "fileops/ViewerFileOperation.h"

namespace lorvane {

ViewerFileOperationResult ViewerFileOperation::Run(FileOperationRunner& runner, int opType,
                                                   const ImageList& list, bool bCommand,
                                                   QObject* owner) {
    // A position outside the list means no image is shown, so nothing is sent and the list comes
    // back as it was.
    if (!list.contains(list.position())) {
        ViewerFileOperationResult unchanged;
        unchanged.list = list;
        return unchanged;
    }
    const QString current = list.current();
    const FileOperationOutcome outcome = runner.RunFileOperation(opType, {current}, current, owner);
    return apply(opType, outcome, list, bCommand);
}

ViewerFileOperationResult ViewerFileOperation::apply(int opType,
                                                     const FileOperationOutcome& outcome,
                                                     const ImageList& list, bool bCommand) {
    ViewerFileOperationResult result;
    result.list = list;
    // The list changes only when the shown file is gone from disk; a copy, a cancel or a declined
    // delete all leave Change::None.
    if (!outcome.sent || !outcome.focusedGone || !list.contains(list.position()))
        return result;

    // When opened from the command line (bCommand), the browser is not told to refresh.
    result.refreshBrowser = !bCommand;
    result.refreshFrom = list.current();
    if (opType == kRename) {
        result.change = ViewerFileOperationResult::Change::Renamed;
        result.refreshTo = outcome.target;
        result.list.replaceAt(list.position(), outcome.target);
        return result;
    }
    // The neighbour after the removed image takes its place; after the last comes the first.
    result.list.removeAt(list.position());
    // Removing the image from a list of one gives Emptied.
    result.change = result.list.isEmpty() ? ViewerFileOperationResult::Change::Emptied
                                          : ViewerFileOperationResult::Change::Removed;
    return result;
}

}  // namespace lorvane
