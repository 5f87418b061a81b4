/*
 * Checks, without a window, the tables the viewer routes commands through. ViewerKeyCommand turns
 * a key, its modifiers and the full-screen state into a ViewerCommand. PendingEventPassesAfterKey
 * gives the number of event rounds that follow that command. RunViewerCommand sends a command to a
 * ViewerOperations object; here that object is RecordingOperations, which logs each call as text
 * so that one expected string stands for each command. The menu, button and context-item tables,
 * plus a sweep of key codes, must together reach every command from Open to PanDown, and the menu
 * table is also checked for distinct shortcuts and for which menus hide in full screen.
 */
#include <QSet>
#include <QtTest>

#include "fileops/FileOperationRunner.h"
#include "viewer/ViewerCommands.h"

using namespace lorvane;

// Lets ViewerCommand be a QTest data column and be read back with QFETCH; without it the _data
// rows that carry a command would not compile.
Q_DECLARE_METATYPE(lorvane::ViewerCommand)

namespace {

// Records every operation a command reaches, by name with its argument.
struct RecordingOperations : ViewerOperations {
    // One entry per call, in call order, so a command that reaches two operations, or none, fails
    // the single-entry comparison in everyCommandReachesItsOperation.
    QStringList calls;
    void record(const QString& call) { calls.append(call); }

    // Reports success every time; the tests compare only the logged name.
    bool LoadImage() override {
        record(QStringLiteral("LoadImage"));
        return true;
    }
    void ReturnToBrowser() override { record(QStringLiteral("ReturnToBrowser")); }
    void SaveAs() override { record(QStringLiteral("SaveAs")); }
    void ShowPageSetup() override { record(QStringLiteral("ShowPageSetup")); }
    // The mode is logged as a number, so the three print rows expect 0 for top-left, 1 for centred
    // and 2 for fit-to-page.
    void PrintCurrent(int mode) override { record(QStringLiteral("PrintCurrent %1").arg(mode)); }
    // The operation code is logged as an integer, so the rows can build the expected text from
    // kCopyTo, kMoveTo and kRename.
    void RunFileOperation(int opType) override {
        record(QStringLiteral("RunFileOperation %1").arg(opType));
    }
    void DeleteCurrentImage() override { record(QStringLiteral("DeleteCurrentImage")); }
    void CopyImage() override { record(QStringLiteral("CopyImage")); }
    void ToggleFullScreen() override { record(QStringLiteral("ToggleFullScreen")); }
    void ZoomIn() override { record(QStringLiteral("ZoomIn")); }
    void ZoomOut() override { record(QStringLiteral("ZoomOut")); }
    void ShowNextImage() override { record(QStringLiteral("ShowNextImage")); }
    void ShowPreviousImage() override { record(QStringLiteral("ShowPreviousImage")); }
    void ToggleSlideShow() override { record(QStringLiteral("ToggleSlideShow")); }
    void AskSlideShowDelay() override { record(QStringLiteral("AskSlideShowDelay")); }
    void ToggleAntiAlias() override { record(QStringLiteral("ToggleAntiAlias")); }
    void RotatePlus90() override { record(QStringLiteral("RotatePlus90")); }
    void RotateMinus90() override { record(QStringLiteral("RotateMinus90")); }
    void SetAsWallpaper() override { record(QStringLiteral("SetAsWallpaper")); }
    void ShowAbout() override { record(QStringLiteral("ShowAbout")); }
    void HelpIndex() override { record(QStringLiteral("HelpIndex")); }
    void StartUpdate() override { record(QStringLiteral("StartUpdate")); }
    void CloseViewer() override { record(QStringLiteral("CloseViewer")); }
    // Logs the step as x,y; the pan rows expect single steps of 5, for example PanLeft gives "Pan
    // -5,0" and PanDown gives "Pan 0,5".
    void Pan(QPoint step) override {
        record(QStringLiteral("Pan %1,%2").arg(step.x()).arg(step.y()));
    }
};

// Every integer from Open through PanDown is treated as a command that must have a route, so the
// enum values between these two are taken to run without gaps.
constexpr int kFirstCommand = static_cast<int>(ViewerCommand::Open);
constexpr int kLastCommand = static_cast<int>(ViewerCommand::PanDown);

}  // namespace

// The viewer's command routes below the window: which key gives which command, which operation
// each command reaches, and that the route tables leave no command without a way to it. The
// window's own wiring of every route is checked in tst_viewer_commands.
class ViewerRoutesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot fills the table that its test of the same name reads with QFETCH, and QtTest
    // runs that test once for each row.
    void keysGiveTheirCommands_data();
    void keysGiveTheirCommands();
    void everyCommandReachesItsOperation_data();
    void everyCommandReachesItsOperation();
    void everyCommandHasARoute();
    void menuShortcutsAreDistinct();
    void fullScreenHidesEveryMenuButImage();
};

void ViewerRoutesTest::keysGiveTheirCommands_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<ViewerCommand>("command");
    // The number of extra event rounds expected after the key's command; the row helper makes it 0
    // unless a row gives it.
    QTest::addColumn<int>("pendingPasses");
    using C = ViewerCommand;
    const auto row = [](const char* name, int key, Qt::KeyboardModifiers modifiers, bool fullScreen,
                        C command, int passes = 0) {
        // Modifiers are stored as an int and turned back into Qt::KeyboardModifiers by the test.
        QTest::newRow(name) << key << int(modifiers) << fullScreen << command << passes;
    };
    row("Esc closes", Qt::Key_Escape, {}, false, C::Close);
    row("Enter returns to the browser", Qt::Key_Return, {}, false, C::Browse);
    // The keypad Enter key arrives with KeypadModifier set and must still give Browse, just as
    // Return does.
    row("keypad Enter returns to the browser", Qt::Key_Enter, Qt::KeypadModifier, false, C::Browse);
    // Only the stepping commands expect extra rounds: 8 after Next and 2 after Previous.
    row("Space steps on, then eight rounds of events", Qt::Key_Space, {}, false, C::Next, 8);
    row("Page Down steps on", Qt::Key_PageDown, {}, true, C::Next, 8);
    row("Backspace steps back, then two rounds", Qt::Key_Backspace, {}, false, C::Previous, 2);
    row("Page Up steps back", Qt::Key_PageUp, {}, false, C::Previous, 2);
    row("Delete in full screen deletes", Qt::Key_Delete, {}, true, C::Delete);
    // Delete gives a command only in full screen; in the window the key gives None.
    row("Delete in the window is left to the menu's shortcut", Qt::Key_Delete, {}, false, C::None);
    // Shift held with Delete in full screen still gives Delete.
    row("Shift is not looked at", Qt::Key_Delete, Qt::ShiftModifier, true, C::Delete);
    row("F switches full screen", Qt::Key_F, {}, false, C::FullScreen);
    row("keypad plus zooms in", Qt::Key_Plus, Qt::KeypadModifier, false, C::ZoomIn);
    // On the main keys, Equal zooms in but plain Minus gives nothing; only the keypad minus zooms
    // out.
    row("= + on the main keys zooms in", Qt::Key_Equal, {}, false, C::ZoomIn);
    row("keypad minus zooms out", Qt::Key_Minus, Qt::KeypadModifier, false, C::ZoomOut);
    row("the main keys' minus does nothing", Qt::Key_Minus, {}, false, C::None);
    row("Left pans", Qt::Key_Left, {}, false, C::PanLeft);
    row("Right pans", Qt::Key_Right, {}, false, C::PanRight);
    row("Up pans", Qt::Key_Up, {}, false, C::PanUp);
    row("Down pans", Qt::Key_Down, {}, false, C::PanDown);
    row("other keys do nothing", Qt::Key_A, {}, false, C::None);
}

void ViewerRoutesTest::keysGiveTheirCommands() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, fullScreen);
    QFETCH(ViewerCommand, command);
    QFETCH(int, pendingPasses);
    // The full-screen flag is part of the lookup, so the same key can give different commands in
    // the two modes, as the Delete rows show.
    const ViewerCommand given = ViewerKeyCommand(key, Qt::KeyboardModifiers(modifiers), fullScreen);
    QCOMPARE(given, command);
    // The pass count is asked for the command that was actually returned, so a wrong key mapping
    // fails on the first comparison before the count is checked.
    QCOMPARE(PendingEventPassesAfterKey(given), pendingPasses);
}

void ViewerRoutesTest::everyCommandReachesItsOperation_data() {
    QTest::addColumn<ViewerCommand>("command");
    QTest::addColumn<QString>("operation");
    using C = ViewerCommand;
    const auto row = [](C command, const QString& operation) {
        // Each row is tagged with its expected operation text, so a failing row names the call it
        // wanted.
        QTest::newRow(qPrintable(operation)) << command << operation;
    };
    row(C::Open, QStringLiteral("LoadImage"));
    row(C::Browse, QStringLiteral("ReturnToBrowser"));
    row(C::SaveAs, QStringLiteral("SaveAs"));
    row(C::PageSetup, QStringLiteral("ShowPageSetup"));
    // The three print commands share PrintCurrent and differ only in the mode number logged.
    row(C::PrintTopLeft, QStringLiteral("PrintCurrent 0"));
    row(C::PrintCentred, QStringLiteral("PrintCurrent 1"));
    row(C::PrintFitToPage, QStringLiteral("PrintCurrent 2"));
    // Copy, move and rename all go through RunFileOperation and differ only in the operation code.
    row(C::CopyTo, QStringLiteral("RunFileOperation %1").arg(kCopyTo));
    row(C::MoveTo, QStringLiteral("RunFileOperation %1").arg(kMoveTo));
    row(C::Rename, QStringLiteral("RunFileOperation %1").arg(kRename));
    row(C::CopyImage, QStringLiteral("CopyImage"));
    row(C::Delete, QStringLiteral("DeleteCurrentImage"));
    row(C::FullScreen, QStringLiteral("ToggleFullScreen"));
    row(C::ZoomIn, QStringLiteral("ZoomIn"));
    row(C::ZoomOut, QStringLiteral("ZoomOut"));
    row(C::Next, QStringLiteral("ShowNextImage"));
    row(C::Previous, QStringLiteral("ShowPreviousImage"));
    row(C::SlideShow, QStringLiteral("ToggleSlideShow"));
    row(C::SlideShowDelay, QStringLiteral("AskSlideShowDelay"));
    row(C::AntiAlias, QStringLiteral("ToggleAntiAlias"));
    row(C::RotatePlus90, QStringLiteral("RotatePlus90"));
    row(C::RotateMinus90, QStringLiteral("RotateMinus90"));
    row(C::SetAsWallpaper, QStringLiteral("SetAsWallpaper"));
    row(C::About, QStringLiteral("ShowAbout"));
    row(C::HelpIndex, QStringLiteral("HelpIndex"));
    row(C::Update, QStringLiteral("StartUpdate"));
    row(C::Close, QStringLiteral("CloseViewer"));
    // Panning is a step of 5 along one axis, negative for left and up.
    row(C::PanLeft, QStringLiteral("Pan -5,0"));
    row(C::PanRight, QStringLiteral("Pan 5,0"));
    row(C::PanUp, QStringLiteral("Pan 0,-5"));
    row(C::PanDown, QStringLiteral("Pan 0,5"));
}

void ViewerRoutesTest::everyCommandReachesItsOperation() {
    QFETCH(ViewerCommand, command);
    QFETCH(QString, operation);
    RecordingOperations viewer;
    // The command must reach exactly one operation, the one in its row.
    RunViewerCommand(command, viewer);
    QCOMPARE(viewer.calls, QStringList{operation});
    // The log is cleared first so that the None check sees only its own calls.
    viewer.calls.clear();
    RunViewerCommand(ViewerCommand::None, viewer);
    // None must reach no operation at all.
    QVERIFY(viewer.calls.isEmpty());
}

void ViewerRoutesTest::everyCommandHasARoute() {
    // Collects the integer value of each command reachable from any menu item, button, context
    // item or key.
    QSet<int> routed;
    for (const ViewerMenuItem& item : ViewerMenuItems())
        routed.insert(int(item.command));
    for (const ViewerButton& button : ViewerButtons())
        routed.insert(int(button.command));
    for (const ViewerContextItem& item : ViewerContextItems())
        routed.insert(int(item.command));
    // Sweeps the special-key codes twice: once in full screen with the keypad modifier and once in
    // the window with no modifier, so keys that act only in one mode (Delete, keypad Enter) are
    // counted.
    for (int key = Qt::Key_Escape; key <= Qt::Key_Direction_R; ++key) {
        routed.insert(int(ViewerKeyCommand(key, Qt::KeypadModifier, true)));
        routed.insert(int(ViewerKeyCommand(key, {}, false)));
    }
    // Sweeps the printable key codes, only with the keypad modifier in full screen; that
    // combination lets keypad plus and minus give their zoom commands.
    for (int key = Qt::Key_Space; key <= Qt::Key_AsciiTilde; ++key)
        routed.insert(int(ViewerKeyCommand(key, Qt::KeypadModifier, true)));
    // A failure message is the numeric value of the command that has no route.
    for (int command = kFirstCommand; command <= kLastCommand; ++command)
        QVERIFY2(routed.contains(command), qPrintable(QString::number(command)));
    // Eight buttons, a command each.
    QSet<int> buttons;
    // Every button must carry a different command, and there must be exactly eight of them.
    for (const ViewerButton& button : ViewerButtons()) {
        QVERIFY(!buttons.contains(int(button.command)));
        buttons.insert(int(button.command));
    }
    QCOMPARE(buttons.size(), 8);
}

// Compares shortcuts by their text form; items with no shortcut are skipped, and the twelve
// distinct ones must all be present, so adding or removing a shortcut changes this count.
void ViewerRoutesTest::menuShortcutsAreDistinct() {
    QSet<QString> seen;
    for (const ViewerMenuItem& item : ViewerMenuItems()) {
        if (item.shortcut.isEmpty())
            continue;
        const QString text = item.shortcut.toString();
        QVERIFY2(!seen.contains(text), qPrintable(text));
        seen.insert(text);
    }
    QCOMPARE(seen.size(), 12);
}

void ViewerRoutesTest::fullScreenHidesEveryMenuButImage() {
    QStringList menus;
    // Collects the menu names in the order they first appear in the table, so the table's order of
    // menus is checked as well as the names.
    for (const ViewerMenuItem& item : ViewerMenuItems()) {
        if (!menus.contains(item.menu))
            menus.append(item.menu);
    }
    QCOMPARE(menus, (QStringList{"File", "Edit", "View", "Image", "Tools", "Help"}));
    QStringList hidden;
    for (const QString& menu : menus) {
        // HiddenInFullScreen is asked for each menu name in turn; only Image stays visible, as the
        // expected list shows.
        if (HiddenInFullScreen(menu))
            hidden.append(menu);
    }
    QCOMPARE(hidden, (QStringList{"File", "Edit", "View", "Tools", "Help"}));
}

// Runs without a GUI application, since nothing here builds a widget.
QTEST_GUILESS_MAIN(ViewerRoutesTest)
#include "tst_viewer_routes.moc"
