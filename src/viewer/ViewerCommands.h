#pragma once

#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QString>

namespace lorvane {

// Every command of the viewer window. Each comes by one or more of five routes (the menu bar, the
// button bar, keys, the image's context menu, mouse actions on the image) and does the same on
// every route.
enum class ViewerCommand {
    None,
    Open,
    Browse,
    SaveAs,
    PageSetup,
    PrintTopLeft,
    PrintCentred,
    PrintFitToPage,
    CopyTo,
    MoveTo,
    CopyImage,
    Delete,
    Rename,
    FullScreen,
    ZoomIn,
    ZoomOut,
    Next,
    Previous,
    SlideShow,
    SlideShowDelay,
    AntiAlias,
    RotatePlus90,
    RotateMinus90,
    SetAsWallpaper,
    About,
    HelpIndex,
    Update,
    Close,
    PanLeft,
    PanRight,
    PanUp,
    PanDown,
};

// One item of the menu bar, in the order shown; `submenu` names the item's submenu within
// `menu` ("Print"), empty for an item of the menu itself. Captions are kept with their blanks.
struct ViewerMenuItem {
    QString menu;
    QString submenu;
    QString caption;
    QKeySequence shortcut;
    ViewerCommand command;
};
const QList<ViewerMenuItem>& ViewerMenuItems();
// The menus full screen hides, and their shortcuts with them; "Image" is not among them.
bool HiddenInFullScreen(const QString& menu);

// One button of the button bar, left to right, a separator between each two; the key names the
// button and its picture.
struct ViewerButton {
    QString key;
    QString tooltip;
    ViewerCommand command;
};
const QList<ViewerButton>& ViewerButtons();

// One item of the image's context menu, in order; a separator has no caption. Full Screen, Next
// and Previous are enabled as their buttons are; Slide Show and Antialias Display carry a check
// mark.
struct ViewerContextItem {
    QString caption;
    ViewerCommand command = ViewerCommand::None;
};
const QList<ViewerContextItem>& ViewerContextItems();

// The viewer's operations as the commands reach them (the viewer window carries them out).
class ViewerOperations {
public:
    virtual ~ViewerOperations() = default;
    virtual bool LoadImage() = 0;
    virtual void ReturnToBrowser() = 0;
    virtual void SaveAs() = 0;
    virtual void ShowPageSetup() = 0;
    // 0 top left, 1 centred, 2 fit to the page
    virtual void PrintCurrent(int mode) = 0;
    // The operation codes of FileOperationRunner.h.
    virtual void RunFileOperation(int opType) = 0;
    virtual void DeleteCurrentImage() = 0;
    virtual void CopyImage() = 0;
    virtual void ToggleFullScreen() = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void ShowNextImage() = 0;
    virtual void ShowPreviousImage() = 0;
    virtual void ToggleSlideShow() = 0;
    virtual void AskSlideShowDelay() = 0;
    virtual void ToggleAntiAlias() = 0;
    virtual void RotatePlus90() = 0;
    virtual void RotateMinus90() = 0;
    virtual void SetAsWallpaper() = 0;
    virtual void ShowAbout() = 0;
    virtual void HelpIndex() = 0;
    virtual void StartUpdate() = 0;
    // The close sequence, as the window's close box runs it.
    virtual void CloseViewer() = 0;
    // Moves an image larger than the window by `step`; nothing for one that fits.
    virtual void Pan(QPoint step) = 0;
};

// Runs `command` on `viewer`: the one place where a command meets its operation, whichever
// route it came by. None does nothing.
void RunViewerCommand(ViewerCommand command, ViewerOperations& viewer);

// The key handler's map, the same for the window and the image area; the shift state is not
// looked at. Delete acts here only in full screen, where the menu that carries its shortcut is
// hidden, so that each press deletes once; only the keypad's minus zooms out.
ViewerCommand ViewerKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool fullScreen);
// How far a pan command moves the image's scroll offsets.
QPoint PanStep(ViewerCommand command);
// The rounds of pending events a step by key lets run before its handler returns (Next 8,
// Previous 2), so that queued repeats of a held key and slide-show ticks run inside it.
int PendingEventPassesAfterKey(ViewerCommand command);

}  // namespace lorvane
