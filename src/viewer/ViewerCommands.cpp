/*
 * Defines the viewer's command tables and the dispatch that turns each command into one
 * ViewerOperations call. The menu bar, button bar and context menu lists are each built once in a
 * function-local static and returned by reference, so every caller shares the same list. Keys
 * become commands through ViewerKeyCommand, and pan commands become offsets through PanStep. Every
 * route then ends in RunViewerCommand, the only function here that calls into the viewer.
 */
#include "viewer/ViewerCommands.h"

#include "fileops/FileOperationRunner.h"

namespace lorvane {

using C = ViewerCommand;

const QList<ViewerMenuItem>& ViewerMenuItems() {
    // Wraps the Latin-1 literals into a ViewerMenuItem; the submenu defaults to empty, which puts
    // the item directly in its menu.
    const auto item = [](const char* menu, const char* caption, QKeySequence shortcut,
                         ViewerCommand command, const char* submenu = "") {
        return ViewerMenuItem{QLatin1String(menu), QLatin1String(submenu), QLatin1String(caption),
                              shortcut, command};
    };
    // Built on the first call only. Order here is the order shown, and trailing blanks inside
    // captions are kept as written.
    static const QList<ViewerMenuItem> items = {
        item("File", "Open     ", Qt::CTRL | Qt::Key_O, C::Open),
        item("File", "Browse     ", Qt::CTRL | Qt::Key_B, C::Browse),
        item("File", "Save As     ", Qt::CTRL | Qt::Key_S, C::SaveAs),
        item("File", "Page Setup", {}, C::PageSetup),
        item("File", "Top Left", {}, C::PrintTopLeft, "Print"),
        item("File", "Centered", {}, C::PrintCentred, "Print"),
        item("File", "Fit To Page", {}, C::PrintFitToPage, "Print"),
        item("File", "Exit         ", Qt::CTRL | Qt::Key_Q, C::Browse),
        item("Edit", "Copy To", Qt::CTRL | Qt::Key_C, C::CopyTo),
        item("Edit", "Move To", Qt::CTRL | Qt::Key_M, C::MoveTo),
        item("Edit", "Copy Image", Qt::CTRL | Qt::Key_G, C::CopyImage),
        item("Edit", "Delete     ", Qt::Key_Delete, C::Delete),
        item("Edit", "Rename", Qt::Key_F2, C::Rename),
        item("View", "Full Screen", Qt::CTRL | Qt::Key_F, C::FullScreen),
        item("View", "Zoom In     ", Qt::CTRL | Qt::Key_N, C::ZoomIn),
        item("View", "Zoom Out     ", Qt::CTRL | Qt::Key_U, C::ZoomOut),
        item("Image", "Next", {}, C::Next),
        item("Image", "Previous", {}, C::Previous),
        item("Tools", "Slide Show", {}, C::SlideShow),
        item("Tools", "Slide Show Delay", {}, C::SlideShowDelay),
        item("Tools", "AntiAlias Display", {}, C::AntiAlias),
        item("Tools", "Rotate +90", {}, C::RotatePlus90),
        item("Tools", "Rotate -90", {}, C::RotateMinus90),
        item("Tools", "Set As Wallpaper", {}, C::SetAsWallpaper),
        item("Help", "About", {}, C::About),
        item("Help", "Help Index", {}, C::HelpIndex),
        item("Help", "update", {}, C::Update),
    };
    return items;
}

bool HiddenInFullScreen(const QString& menu) {
    // Every menu name other than "Image" counts as hidden, including names that appear nowhere in
    // the table.
    return menu != QLatin1String("Image");
}

const QList<ViewerButton>& ViewerButtons() {
    // Built on the first call only; the order is the bar's order from left to right.
    static const QList<ViewerButton> buttons = {
        {QStringLiteral("open32"), QStringLiteral("Open"), C::Open},
        {QStringLiteral("browsed32"), QStringLiteral("Browse"), C::Browse},
        {QStringLiteral("previous32"), QStringLiteral("Prevoius"), C::Previous},
        {QStringLiteral("next32"), QStringLiteral("Next"), C::Next},
        {QStringLiteral("slidshow32"), QStringLiteral("Slide Show"), C::SlideShow},
        {QStringLiteral("zoomin32"), QStringLiteral("Zoom In"), C::ZoomIn},
        {QStringLiteral("zoomiout32"), QStringLiteral("Zoom Out"), C::ZoomOut},
        {QStringLiteral("fullscreen32"), QStringLiteral("Full Screen"), C::FullScreen},
    };
    return buttons;
}

const QList<ViewerContextItem>& ViewerContextItems() {
    // Each default-constructed entry, with an empty caption and None, is a separator; the four of
    // them split the menu into five groups.
    static const QList<ViewerContextItem> items = {
        {QStringLiteral("Full Screen"), C::FullScreen},
        {QStringLiteral("Next"), C::Next},
        {QStringLiteral("Previous"), C::Previous},
        {},
        {QStringLiteral("Slide Show"), C::SlideShow},
        {QStringLiteral("Antialias Display"), C::AntiAlias},
        {},
        {QStringLiteral("Rotate +90"), C::RotatePlus90},
        {QStringLiteral("Rotate -90"), C::RotateMinus90},
        {},
        {QStringLiteral("Zoom In"), C::ZoomIn},
        {QStringLiteral("Zoom Out"), C::ZoomOut},
        {},
        {QStringLiteral("Set As Wallpaper"), C::SetAsWallpaper},
    };
    return items;
}

void RunViewerCommand(ViewerCommand command, ViewerOperations& viewer) {
    // The switch lists every enumerator and has no default, so a new command added without a case
    // compiles and silently does nothing unless switch warnings are enabled.
    switch (command) {
        case C::None:
            break;
        case C::Open:
            // The bool returned by LoadImage is dropped; this route does not look at whether an
            // image was loaded.
            viewer.LoadImage();
            break;
        case C::Browse:
            viewer.ReturnToBrowser();
            break;
        case C::SaveAs:
            viewer.SaveAs();
            break;
        case C::PageSetup:
            viewer.ShowPageSetup();
            break;
        case C::PrintTopLeft:
            viewer.PrintCurrent(0);
            break;
        case C::PrintCentred:
            viewer.PrintCurrent(1);
            break;
        case C::PrintFitToPage:
            viewer.PrintCurrent(2);
            break;
        case C::CopyTo:
            // The operation codes come from FileOperationRunner.h; Rename runs through the same
            // runner as copy and move.
            viewer.RunFileOperation(kCopyTo);
            break;
        case C::MoveTo:
            viewer.RunFileOperation(kMoveTo);
            break;
        case C::CopyImage:
            viewer.CopyImage();
            break;
        case C::Delete:
            viewer.DeleteCurrentImage();
            break;
        case C::Rename:
            viewer.RunFileOperation(kRename);
            break;
        case C::FullScreen:
            viewer.ToggleFullScreen();
            break;
        case C::ZoomIn:
            viewer.ZoomIn();
            break;
        case C::ZoomOut:
            viewer.ZoomOut();
            break;
        case C::Next:
            viewer.ShowNextImage();
            break;
        case C::Previous:
            viewer.ShowPreviousImage();
            break;
        case C::SlideShow:
            viewer.ToggleSlideShow();
            break;
        case C::SlideShowDelay:
            viewer.AskSlideShowDelay();
            break;
        case C::AntiAlias:
            viewer.ToggleAntiAlias();
            break;
        case C::RotatePlus90:
            viewer.RotatePlus90();
            break;
        case C::RotateMinus90:
            viewer.RotateMinus90();
            break;
        case C::SetAsWallpaper:
            viewer.SetAsWallpaper();
            break;
        case C::About:
            viewer.ShowAbout();
            break;
        case C::HelpIndex:
            viewer.HelpIndex();
            break;
        case C::Update:
            viewer.StartUpdate();
            break;
        case C::Close:
            viewer.CloseViewer();
            break;
        // All four pan commands share one call, and PanStep turns each one into its offset.
        case C::PanLeft:
        case C::PanRight:
        case C::PanUp:
        case C::PanDown:
            viewer.Pan(PanStep(command));
            break;
    }
}

ViewerCommand ViewerKeyCommand(int key, Qt::KeyboardModifiers modifiers, bool fullScreen) {
    // Keys not listed give None. Of `modifiers`, only the keypad flag is read, so F with Ctrl, for
    // example, still maps to FullScreen here.
    switch (key) {
        case Qt::Key_Escape:
            return C::Close;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Return and Enter both go back to the browser, the same command the Browse button
            // runs.
            return C::Browse;
        case Qt::Key_Space:
        case Qt::Key_PageDown:
            return C::Next;
        case Qt::Key_Backspace:
        case Qt::Key_PageUp:
            return C::Previous;
        case Qt::Key_Delete:
            return fullScreen ? C::Delete : C::None;
        case Qt::Key_F:
            return C::FullScreen;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            return C::ZoomIn;
        case Qt::Key_Minus:
            // Example: minus on the main keyboard carries no keypad flag and returns None, while
            // the keypad's minus returns ZoomOut.
            return modifiers.testFlag(Qt::KeypadModifier) ? C::ZoomOut : C::None;
        case Qt::Key_Left:
            return C::PanLeft;
        case Qt::Key_Right:
            return C::PanRight;
        case Qt::Key_Up:
            return C::PanUp;
        case Qt::Key_Down:
            return C::PanDown;
        default:
            return C::None;
    }
}

QPoint PanStep(ViewerCommand command) {
    // Each pan moves 5 units along one axis, negative toward the left and up; any command that is
    // not a pan gives a zero point.
    constexpr int kStep = 5;
    switch (command) {
        case C::PanLeft:
            return {-kStep, 0};
        case C::PanRight:
            return {kStep, 0};
        case C::PanUp:
            return {0, -kStep};
        case C::PanDown:
            return {0, kStep};
        default:
            return {};
    }
}

int PendingEventPassesAfterKey(ViewerCommand command) {
    // Every command other than Next and Previous, pans included, gets 0 extra rounds.
    return command == C::Next ? 8 : command == C::Previous ? 2 : 0;
}

}  // namespace lorvane
