/*
 * Drives the destination-folder picker frmFile the way a user would, and checks the progress
 * dialog helpers around a shell request. ShowFileForm runs modally, so each picker test first
 * queues its actions with whenShown. Those actions run inside the modal loop and must end with a
 * button, key or close that hides the form, or ShowFileForm never returns. The progress tests call
 * update directly on FileOperationProgress, or route a request through ShellWithProgress over a
 * fake shell whose handler plays the file operation.
 */
#include "tst_frmfile.h"

#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "fileops/FileOperationProgress.h"
#include "fileops/ShellWithProgress.h"
#include "fileops/frmFile.h"
#include "platform/fakes/FakeShellFileOperation.h"
#include "platform/fakes/FakeSpecialFolders.h"

namespace lorvane {

namespace {

// Acts on the picker once it is shown modally, then lets ShowFileForm return.
void whenShown(frmFile& form, std::function<void()> act) {
    // A zero-delay timer fires only once an event loop runs, which here is the modal loop inside
    // ShowFileForm. Using the form as context drops the timer if the form is destroyed first.
    QTimer::singleShot(0, &form, [&form, act = std::move(act)] {
        // A failing QVERIFY returns only from this lambda, but the failure is still recorded for
        // the test.
        QVERIFY(form.isVisible());
        act();
    });
}

}  // namespace

void TestFrmFile::answersByButton() {
    FakeSpecialFolders folders;
    frmFile form(folders, nullptr);
    QCOMPARE(form.cmdOK()->text(), QStringLiteral("&Ok"));
    QCOMPARE(form.cmdCancel()->text(), QStringLiteral(" &Cancel"));

    whenShown(form, [&form] {
        form.txtDestination()->setText("/photos/");
        QTest::mouseClick(form.cmdCancel(), Qt::LeftButton);
    });
    // Cancel returns an empty string even though a destination was typed; operation 1 titles the
    // form "Copy To" and puts the source path in its field.
    QCOMPARE(form.ShowFileForm(1, "/a/b.jpg"), QString());
    QCOMPARE(form.windowTitle(), QStringLiteral("Copy To"));
    QCOMPARE(form.txtSource()->text(), QStringLiteral("/a/b.jpg"));

    // Each showing starts not cancelled, and the destination stays from the last use.
    whenShown(form, [&form] { QTest::mouseClick(form.cmdOK(), Qt::LeftButton); });
    // OK returns the destination left by the cancelled showing, so a cancel does not clear the
    // field and does not stick to the next showing; operation 4 gives "Move To".
    QCOMPARE(form.ShowFileForm(4, "/a/c.jpg"), QStringLiteral("/photos/"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Move To"));

    whenShown(form, [&form] {
        form.txtDestination()->clear();
        QTest::mouseClick(form.cmdOK(), Qt::LeftButton);
    });
    // OK with an empty destination answers the same as a cancel.
    QCOMPARE(form.ShowFileForm(1, "/a/c.jpg"), QString());
}

void TestFrmFile::closeBoxCancels() {
    FakeSpecialFolders folders;
    frmFile form(folders, nullptr);
    whenShown(form, [&form] {
        form.txtDestination()->setText("/photos");
        form.close();
    });
    // Closing the window answers like Cancel, ignoring the typed destination.
    QCOMPARE(form.ShowFileForm(1, "/a/b.jpg"), QString());
}

void TestFrmFile::keysAnswerWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("answer");
    const QString chosen = QStringLiteral("/photos/");
    // Each row names a child widget by its object name; Enter or keypad Enter accepts and Escape
    // cancels, whichever widget has focus.
    QTest::newRow("Enter in the tree") << "FolderTree" << int(Qt::Key_Return) << chosen;
    QTest::newRow("keypad Enter in the tree") << "FolderTree" << int(Qt::Key_Enter) << chosen;
    QTest::newRow("Enter in the destination") << "txtDestination" << int(Qt::Key_Return) << chosen;
    QTest::newRow("Enter in the source") << "txtSource" << int(Qt::Key_Return) << chosen;
    QTest::newRow("Esc in the tree") << "FolderTree" << int(Qt::Key_Escape) << QString();
    QTest::newRow("Esc in the destination") << "txtDestination" << int(Qt::Key_Escape) << QString();
}

void TestFrmFile::keysAnswerWhereverTheFocusIs() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, answer);
    FakeSpecialFolders folders;
    frmFile form(folders, nullptr);
    bool answeredByKey = false;
    whenShown(form, [&form, &answeredByKey, focus, key] {
        auto* target = form.findChild<QWidget*>(focus);
        QVERIFY(target);
        target->setFocus();
        form.txtDestination()->setText("/photos/");
        QTest::keyClick(target, Qt::Key(key));
        // The form is hidden right after the key only if the key itself answered, so this is
        // sampled before any fallback close.
        answeredByKey = !form.isVisible();
        // A key that answers nothing must not leave the test waiting.
        if (form.isVisible())
            form.close();
    });
    const QString result = form.ShowFileForm(1, "/a/b.jpg");
    QVERIFY(answeredByKey);
    QCOMPARE(result, answer);
}

void TestFrmFile::treeAndRootFillDestination() {
    FakeSpecialFolders folders;
    folders.setPath(SpecialFolders::kDesktop, "/home/me/Desktop/");
    frmFile form(folders, nullptr);
    // A selected folder's path goes straight into the destination; an empty path from a node
    // without one leaves the last value, and the root gives the desktop path.
    form.FolderSelected("/data/pictures");
    QCOMPARE(form.txtDestination()->text(), QStringLiteral("/data/pictures"));
    form.FolderSelected(QString());  // a node without a path
    QCOMPARE(form.txtDestination()->text(), QStringLiteral("/data/pictures"));
    form.RootSelected();
    QCOMPARE(form.txtDestination()->text(), QStringLiteral("/home/me/Desktop/"));
}

void TestFrmFile::progressDialogCancels() {
    FileOperationProgress progress(0);
    // The dialog is created by the first update and labelled with the file name only; update
    // returns true while the user has not cancelled.
    QVERIFY(progress.update({0, 100, "/a/big.jpg"}));
    QVERIFY(progress.dialog());
    QVERIFY(progress.dialog()->isVisible());
    QCOMPARE(progress.dialog()->labelText(), QStringLiteral("big.jpg"));
    QVERIFY(progress.update({50, 100, "/a/big.jpg"}));
    // Progress is scaled to 1000 steps: 50 of 100 gives 500.
    QCOMPARE(progress.dialog()->value(), 500);
    progress.dialog()->cancel();
    QVERIFY(!progress.update({60, 100, "/a/big.jpg"}));
    // finish takes the dialog down, and a later update builds a new, uncancelled one.
    progress.finish();
    QVERIFY(!progress.dialog());
    QVERIFY(progress.update({0, 100, "/a/next.jpg"}));  // the next operation starts afresh
}

void TestFrmFile::shellShowsProgressWhileARequestRuns() {
    FakeShellFileOperation inner;
    ShellWithProgress shell(inner, 0);
    bool shownWhileRunning = false;
    bool cancelledThrough = false;
    inner.setHandler([&](const ShellFileOperationRequest& request) {
        // The handler fails without a callback, so a Cancelled result proves the wrapper supplied
        // one.
        if (!request.progress)
            return ShellFileOperationResult{ShellResult::Failed, false};
        request.progress({10, 100, "/a/big.jpg"});
        QProgressDialog* dialog = shell.progress().dialog();
        shownWhileRunning = dialog && dialog->isVisible();
        if (dialog)
            dialog->cancel();
        // Cancelling the dialog makes the next progress call return false, which reaches the shell
        // through the callback.
        cancelledThrough = !request.progress({20, 100, "/a/big.jpg"});
        return ShellFileOperationResult{ShellResult::Cancelled, true};
    });
    ShellFileOperationRequest request;
    request.function = ShellFunction::Copy;
    QCOMPARE(shell.run(request).code, ShellResult::Cancelled);
    QVERIFY(shownWhileRunning);
    QVERIFY(cancelledThrough);
    QVERIFY(!shell.progress().dialog());  // taken down with the request

    // A request with a callback of its own keeps it.
    int ownCalls = 0;
    // This callback always returns true, yet the handler still returns Cancelled; the two calls
    // are counted and no dialog is shown.
    request.progress = [&ownCalls](const ShellProgress&) { return ++ownCalls > 0; };
    shownWhileRunning = true;
    QCOMPARE(shell.run(request).code, ShellResult::Cancelled);
    QCOMPARE(ownCalls, 2);
    QVERIFY(!shownWhileRunning);
    QVERIFY(!shell.progress().dialog());
}

}  // namespace lorvane
