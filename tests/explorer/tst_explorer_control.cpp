/*
 * Qt Test cases that drive ImageExplore through a temporary folder from ExplorerSandbox, with
 * ScriptedPrompts recording any message it shows. They check how scanning fills the item model,
 * what the control reports through CurrSelectedImage, how keys, mouse clicks and menu entries
 * become FileOperationRequested codes, and how the list's layout reacts to width, scrolling and a
 * held button. Most cases build a folder, call showAndExplore, then drive input and compare names,
 * selected rows and flattened signal spies. Fixture declares prompts before explore because
 * members are built in declaration order and explore takes prompts in its initializer.
 */
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>

#include "ExplorerSandbox.h"
#include "explorer/ExplorerItemDelegate.h"
#include "explorer/ExplorerItemModel.h"
#include "explorer/ExplorerListView.h"
#include "explorer/ExtensionLists.h"
#include "explorer/ImageExplore.h"
#include "explorer/ThumbnailMaker.h"
#include "platform/fakes/ScriptedPrompts.h"

namespace lorvane {

namespace {

using Kind = ExplorerItemModel::ItemKind;

// Flattens a spy into the first argument of each emission, as text and in emission order. The
// report that opens a scan carries an empty path, so it appears as an empty entry that equals
// QString(). An empty spy gives an empty list.
QStringList Reports(const QSignalSpy& spy) {
    QStringList paths;
    for (const QList<QVariant>& call : spy) {
        paths.push_back(call.at(0).toString());
    }
    return paths;
}

// Same flattening for integer first arguments, such as the operation codes carried by
// FileOperationRequested.
QList<int> Ints(const QSignalSpy& spy) {
    QList<int> values;
    for (const QList<QVariant>& call : spy) {
        values.push_back(call.at(0).toInt());
    }
    return values;
}

// Delivers one key event at once through sendEvent, so a press and a release can be sent
// separately, or a release alone, with any modifiers. The event lives on the stack because
// sendEvent does not take ownership of it.
void SendKey(QWidget* target, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(target, &event);
}

// The control on a folder of one subfolder and five images, wide enough for one row of six.
class Fixture {
public:
    // SetExt must come before any ExplorePath, as explorePathBeforeSetExtOnlyWarns shows. The
    // width keeps rows 0 to 5 on one line, so Right from row 1 lands on row 2.
    Fixture() {
        explore.SetExt(QString(ExplorerExtensions));
        explore.resize(1100, 600);
    }

    // "sub", a.png ... e.png: rows 0 to 5.
    void makeStandardFolder() {
        // The scan puts folders before files, so "sub" becomes row 0 and the five images become
        // rows 1 to 5.
        sandbox.addFolder(QStringLiteral("sub"));
        for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"}) {
            sandbox.addImage(QLatin1String(name), QSize(60, 45));
        }
    }

    // Returns false if the window never becomes active, so the caller's QVERIFY fails before
    // anything is explored. Callers compare rows right after this returns, so they rely on
    // ExplorePath having finished the scan by then.
    bool showAndExplore() {
        explore.show();
        if (!QTest::qWaitForWindowActive(&explore)) {
            return false;
        }
        explore.ExplorePath(sandbox.path());
        return true;
    }

    QString path(const QString& name) const { return sandbox.pathOf(name); }
    QModelIndex index(int row) const { return explore.items()->index(row); }
    // Centre of the item's visual rect in viewport coordinates, which is what QTest mouse calls on
    // the viewport expect.
    QPoint centreOf(int row) const { return explore.lv()->visualRect(index(row)).center(); }

    QStringList names() const {
        QStringList result;
        for (int row = 0; row < explore.items()->rowCount(); ++row) {
            result.push_back(explore.items()->nameAt(row));
        }
        return result;
    }

    // Rows come out in ascending order, whatever order they were selected in. Selecting {4, 5, 2}
    // gives {2, 4, 5}.
    QList<int> selectedRows() const {
        QList<int> rows;
        for (int row = 0; row < explore.items()->rowCount(); ++row) {
            if (explore.lv()->selectionModel()->isSelected(index(row))) {
                rows.push_back(row);
            }
        }
        return rows;
    }

    // Selects the rows, the last one as the list's selected item.
    void select(const QList<int>& rows) {
        QItemSelectionModel* selection = explore.lv()->selectionModel();
        // Clears first so that row 0, which the scan selects, does not stay selected next to the
        // requested rows.
        selection->clearSelection();
        for (int row : rows) {
            // Each call adds its row and moves the current index, so the last row given becomes
            // current. removeSelectedItem expects that row back from SelectedIndex().
            selection->setCurrentIndex(index(row), QItemSelectionModel::Select);
        }
    }

    ExplorerSandbox sandbox;
    ScriptedPrompts prompts;
    // Built after prompts, which it holds for its messages. The three members are destroyed in
    // reverse order, so the control goes before the prompts and the folder.
    ImageExplore explore{prompts};
};

}  // namespace

// Each private slot runs as one test. A slot ending in _data supplies the rows that its partner
// fetches with QFETCH.
class TestExplorerControl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void explorePathBeforeSetExtOnlyWarns();
    void scanFillsPlaceholdersInItemOrderAndReportsFirstItem();
    void folderWithoutItemsShowsTheNote_data();
    void folderWithoutItemsShowsTheNote();
    void vanishedEntriesLeaveNoPlaceholder();
    void firstItemIsReportedBeforeAnyThumbnailIsMade();
    void newerExplorePathStopsTheOlderScan_data();
    void newerExplorePathStopsTheOlderScan();
    void controlDestroyedDuringScanEndsItSafely();

    void keyReleaseReports_data();
    void keyReleaseReports();
    void mouseReleaseReportsAndOpensMenu_data();
    void mouseReleaseReportsAndOpensMenu();
    void nextAndPrevItemReportNowAndAfterThePostedKey();
    void nextItemOnEmptyListDoesNothing();
    void setSelectedFocusIgnoresLetterCase();

    void menuHasItsEntriesInOrder();
    void menuEntriesChooseOperations_data();
    void menuEntriesChooseOperations();
    void deleteKeyChoosesRecycleBinOrPermanent_data();
    void deleteKeyChoosesRecycleBinOrPermanent();

    void removeSelectedItem_data();
    void removeSelectedItem();
    void removingTheOnlyItemKeepsTheNoteHidden();
    void updateAfterOperation_data();
    void updateAfterOperation();

    void controlKeepsItsMinimumWidthAndPlacesTheNote();
    void everyWidthShowsTheColumnsItHolds();
    void gridHoldsStillWhileAButtonIsDown();
    void rowsOnScreenFollowScrollingAndResizing();
};

void TestExplorerControl::explorePathBeforeSetExtOnlyWarns() {
    // Builds its own control rather than a Fixture, because the Fixture constructor already calls
    // SetExt.
    ScriptedPrompts prompts;
    ImageExplore explore(prompts);
    QSignalSpy reports(&explore, &ImageExplore::CurrSelectedImage);
    explore.ExplorePath(QDir::tempPath());
    // Exactly one exclamation message is expected. There must be no report, not even the empty one
    // that opens a scan, and no rows.
    QCOMPARE(prompts.messages().size(), 1);
    QCOMPARE(prompts.messages().first().text,
             QStringLiteral("You must call function 'SetExt' first"));
    QCOMPARE(prompts.messages().first().icon, MessageIcon::Exclamation);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(explore.items()->rowCount(), 0);
}

void TestExplorerControl::scanFillsPlaceholdersInItemOrderAndReportsFirstItem() {
    Fixture f;
    // The names are chosen so plain text order and the expected order differ (sub10 against sub2,
    // a10 against a2). One folder is named like an image. The icon, the corrupt file and the text
    // file test what gets filtered out.
    f.sandbox.addFolder(QStringLiteral("sub10"));
    f.sandbox.addFolder(QStringLiteral("sub2"));
    f.sandbox.addFolder(QStringLiteral("x.jpg"));
    f.sandbox.addImage(QStringLiteral("b.png"), QSize(400, 300));
    f.sandbox.addImage(QStringLiteral("a10.jpg"), QSize(120, 90));
    f.sandbox.addImage(QStringLiteral("a2.bmp"), QSize(300, 100));
    f.sandbox.addIcon(QStringLiteral("icon.ico"), 32);
    f.sandbox.addCorrupt(QStringLiteral("zbad.jpg"));
    f.sandbox.addFile(QStringLiteral("notes.txt"), "text");

    ExplorerItemModel* items = f.explore.items();
    QList<int> placeholdersAtReset;
    // On reset, each row must already exist as a placeholder with no path and no name. All eight
    // rows are expected here, so the model is reset to its full row count before any name is
    // filled in.
    connect(items, &QAbstractItemModel::modelReset, this, [&] {
        for (int row = 0; row < items->rowCount(); ++row) {
            if (items->kindAt(row) == Kind::Placeholder && items->pathAt(row).isEmpty() &&
                items->nameAt(row).isEmpty()) {
                placeholdersAtReset.push_back(row);
            }
        }
    });
    // The order in which the items first got their names; thumbnails come later.
    QList<int> filledRows;
    // Records only the first change of each row, and the row must already have its name at that
    // moment. Later changes to the same row, such as thumbnails, are skipped. Only the first row
    // of a changed range is looked at.
    connect(items, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from) {
        if (!filledRows.contains(from.row())) {
            QVERIFY(!items->nameAt(from.row()).isEmpty());
            filledRows.push_back(from.row());
        }
    });
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);

    QVERIFY(f.showAndExplore());

    // Folders come first, with numbers in natural order (sub2 before sub10); the folder named
    // x.jpg stays among them. Files follow in the same natural order (a2 before a10). notes.txt is
    // absent.
    const QStringList expected{"sub2",    "sub10", "x.jpg",    "a2.bmp",
                               "a10.jpg", "b.png", "icon.ico", "zbad.jpg"};
    QCOMPARE(f.names(), expected);
    QCOMPARE(placeholdersAtReset, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(filledRows, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // First the empty report that opens the scan, then the first item's path, even though that
    // item is a folder.
    QCOMPARE(Reports(reports), (QStringList{QString(), f.path(QStringLiteral("sub2"))}));
    QCOMPARE(f.selectedRows(), QList<int>{0});
    QCOMPARE(f.explore.SelectedIndex(), 0);

    // Folders are left out, including the one named x.jpg. The undecodable file is kept.
    QCOMPARE(f.explore.ImagePaths(),
             (QStringList{f.path(QStringLiteral("a2.bmp")), f.path(QStringLiteral("a10.jpg")),
                          f.path(QStringLiteral("b.png")), f.path(QStringLiteral("icon.ico")),
                          f.path(QStringLiteral("zbad.jpg"))}));
    QCOMPARE(f.explore.ItemCount(), 8);
    // The scan is over by now, and StopScan() is expected to return true.
    QVERIFY(f.explore.StopScan());
    QVERIFY(!f.explore.Text1()->isVisible());

    QCOMPARE(items->kindAt(2), Kind::Folder);
    QCOMPARE(items->pathAt(2), f.path(QStringLiteral("x.jpg")));
    // a2.bmp (300x100) gives a 140x140 picture. a10.jpg (120x90) is scaled to width 140 keeping
    // its shape, 140 * 90 / 120 = 105. The 32-pixel icon stays 32x32.
    QCOMPARE(items->pictureAt(3).size(), QSize(140, 140));
    QCOMPARE(items->pictureAt(4).size(), QSize(140, 105));
    QCOMPARE(items->pictureAt(6).size(), QSize(32, 32));

    // The undecodable file: a broken picture with its name, path and reason, and no message.
    QCOMPARE(items->kindAt(7), Kind::Broken);
    QCOMPARE(items->pathAt(7), f.path(QStringLiteral("zbad.jpg")));
    // The tool tip carries the reason the file failed, and the broken item still gets a non-null
    // picture.
    QVERIFY(!items->data(f.index(7), Qt::ToolTipRole).toString().isEmpty());
    QVERIFY(!items->pictureAt(7).isNull());
    QVERIFY(f.prompts.messages().isEmpty());
}

void TestExplorerControl::folderWithoutItemsShowsTheNote_data() {
    // Three ways to end up with nothing to show: a folder with no entries, entries whose
    // extensions are not accepted (.jpeg and .cur are expected to be rejected as well as .txt),
    // and a path that was never created.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("subfolder");
    QTest::newRow("empty folder") << QStringList{} << QString();
    QTest::newRow("only other files") << QStringList{"a.txt", "b.jpeg", "c.cur"} << QString();
    QTest::newRow("missing folder") << QStringList{} << QStringLiteral("missing");
}

void TestExplorerControl::folderWithoutItemsShowsTheNote() {
    QFETCH(QStringList, files);
    QFETCH(QString, subfolder);
    Fixture f;
    for (const QString& name : files) {
        f.sandbox.addFile(name, "x");
    }
    f.explore.show();
    // Only exposure is awaited here, not activation as in showAndExplore.
    QVERIFY(QTest::qWaitForWindowExposed(&f.explore));
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);
    // An empty subfolder means the sandbox root; otherwise the path names a folder that is never
    // made.
    f.explore.ExplorePath(subfolder.isEmpty() ? f.sandbox.path() : f.path(subfolder));
    // Only the empty report that opens the scan; with no first item, nothing follows it.
    QCOMPARE(Reports(reports), QStringList{QString()});
    QCOMPARE(f.explore.items()->rowCount(), 0);
    QVERIFY(f.explore.Text1()->isVisible());
    QCOMPARE(f.explore.Text1()->text(), QStringLiteral("there are no items to show."));
    QVERIFY(f.explore.StopScan());

    // The next folder with items hides it again.
    f.sandbox.addImage(QStringLiteral("new.png"), QSize(10, 10));
    // Exploring the root again works for every row, including the missing folder case, since the
    // root now holds new.png.
    f.explore.ExplorePath(f.sandbox.path());
    QVERIFY(!f.explore.Text1()->isVisible());
}

void TestExplorerControl::vanishedEntriesLeaveNoPlaceholder() {
    Fixture f;
    f.makeStandardFolder();
    // Between listing the folder and filling its items, another program removes two entries.
    connect(f.explore.items(), &QAbstractItemModel::modelReset, this, [&] {
        QFile::remove(f.path(QStringLiteral("c.png")));
        QDir().rmdir(f.path(QStringLiteral("sub")));
    });
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);
    QVERIFY(f.showAndExplore());
    QCOMPARE(f.names(), (QStringList{"a.png", "b.png", "d.png", "e.png"}));
    QCOMPARE(f.explore.ImagePaths(),
             (QStringList{f.path(QStringLiteral("a.png")), f.path(QStringLiteral("b.png")),
                          f.path(QStringLiteral("d.png")), f.path(QStringLiteral("e.png"))}));
    QCOMPARE(f.explore.ItemCount(), 4);
    // With "sub" gone, the first remaining item, a.png, is the one reported.
    QCOMPARE(Reports(reports), (QStringList{QString(), f.path(QStringLiteral("a.png"))}));
    // Vanished entries are dropped quietly, with no message.
    QVERIFY(f.prompts.messages().isEmpty());
}

void TestExplorerControl::firstItemIsReportedBeforeAnyThumbnailIsMade() {
    Fixture f;
    const QString first = f.sandbox.addImage(QStringLiteral("a.png"), QSize(60, 45));
    f.sandbox.addImage(QStringLiteral("b.png"), QSize(60, 45));
    // A slow first file: its thumbnail is made only once the first item has been reported (or,
    // should that never come first, after a few seconds).
    QSemaphore firstReported;
    // The atomic flag and the semaphore let the maker wait for the report and record the result
    // even if it runs on a thread other than the one that emits the report. Had it run on that
    // thread before the report, it would block for the full 5000 ms and the flag would stay false.
    std::atomic_bool madeAfterReport{false};
    // The second argument is ignored. Every path still gets a real thumbnail from MakeThumbnail.
    f.explore.setThumbnailMaker([&](const QString& path, bool) {
        if (path == first) {
            madeAfterReport = firstReported.tryAcquire(1, 5000);
        }
        return MakeThumbnail(path);
    });
    std::optional<Kind> kindWhenReported;
    // Records the kind of row 0 at its first report. Image rather than Thumbnail proves the report
    // came before that row's thumbnail was stored.
    connect(&f.explore, &ImageExplore::CurrSelectedImage, this, [&](const QString& path) {
        if (path == first && !kindWhenReported) {
            kindWhenReported = f.explore.items()->kindAt(0);
            firstReported.release();
        }
    });
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);
    QVERIFY(f.showAndExplore());

    QVERIFY(madeAfterReport);
    QCOMPARE(kindWhenReported, std::optional<Kind>(Kind::Image));
    QCOMPARE(Reports(reports), (QStringList{QString(), first}));
    QCOMPARE(f.selectedRows(), QList<int>{0});
    // The scan still ends with every thumbnail in place.
    QCOMPARE(f.explore.items()->kindAt(0), Kind::Thumbnail);
    QCOMPARE(f.explore.items()->kindAt(1), Kind::Thumbnail);
    QVERIFY(f.explore.StopScan());
}

void TestExplorerControl::newerExplorePathStopsTheOlderScan_data() {
    // Two ways to start a second scan during the first: posted through a zero timer, so it runs
    // when the older scan next lets events through, or called directly from inside the older
    // scan's dataChanged.
    QTest::addColumn<bool>("fromEventLoop");
    QTest::newRow("user picks a folder while the scan waits") << true;
    QTest::newRow("a slot called by the scan itself") << false;
}

void TestExplorerControl::newerExplorePathStopsTheOlderScan() {
    QFETCH(bool, fromEventLoop);
    Fixture f;
    const QString older = f.sandbox.addFolder(QStringLiteral("older"));
    // Thirty larger images keep the older scan busy long enough to be cut off. The newer folder
    // has only three small ones.
    for (int i = 0; i < 30; ++i) {
        f.sandbox.addImage(QStringLiteral("older/o%1.jpg").arg(i), QSize(320, 240));
    }
    const QString newer = f.sandbox.addFolder(QStringLiteral("newer"));
    for (const char* name : {"n1.png", "n2.png", "n3.png"}) {
        f.sandbox.addImage(QStringLiteral("newer/") + QLatin1String(name), QSize(30, 20));
    }

    // The first change of the older scan starts the newer one; from then on only the newer
    // scan's items may change (the older one may still change items before that moment, such
    // as a thumbnail arriving while the newer scan waits in the event queue).
    bool triggered = false;
    bool newerStarted = false;
    QStringList filledAfterNewer;
    const auto startNewer = [&] {
        newerStarted = true;
        f.explore.ExplorePath(newer);
    };
    // Before the newer scan starts, the first change triggers it exactly once. After that, each
    // distinct changed path is recorded, so any older item still changing would show up in
    // filledAfterNewer.
    connect(f.explore.items(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& from) {
                if (newerStarted) {
                    const QString filled = f.explore.items()->pathAt(from.row());
                    if (!filledAfterNewer.contains(filled)) {
                        filledAfterNewer.push_back(filled);
                    }
                    return;
                }
                if (triggered) {
                    return;
                }
                triggered = true;
                if (fromEventLoop) {
                    // Using the control as the timer's context means the call is dropped if the
                    // control is destroyed before the timer fires.
                    QTimer::singleShot(0, &f.explore, startNewer);
                } else {
                    startNewer();
                }
            });
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);
    f.explore.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.explore));
    f.explore.ExplorePath(older);

    const QStringList newerFiles{newer + "/n1.png", newer + "/n2.png", newer + "/n3.png"};
    QCOMPARE(f.names(), (QStringList{"n1.png", "n2.png", "n3.png"}));
    QCOMPARE(f.explore.ImagePaths(), newerFiles);
    // Exactly the newer files, in row order, and nothing from the older folder, so the older scan
    // touched no item after the newer one began.
    QCOMPARE(filledAfterNewer, newerFiles);
    QCOMPARE(f.explore.ItemCount(), 3);
    QVERIFY(f.explore.StopScan());
    // The older scan reported its start and nothing after; the newer one its start and first item.
    QCOMPARE(Reports(reports), (QStringList{QString(), QString(), newerFiles.first()}));
    QCOMPARE(f.selectedRows(), QList<int>{0});
}

void TestExplorerControl::controlDestroyedDuringScanEndsItSafely() {
    ExplorerSandbox sandbox;
    for (int i = 0; i < 12; ++i) {
        sandbox.addImage(QStringLiteral("p%1.jpg").arg(i), QSize(320, 240));
    }
    ScriptedPrompts prompts;
    // No parent, so nothing else deletes it. QPointer turns null once the object is destroyed,
    // which the final check relies on.
    QPointer<ImageExplore> explore = new ImageExplore(prompts);
    explore->SetExt(QString(ExplorerExtensions));
    // On the first filled item, the single-shot connection asks for deletion. It uses the control
    // as context and disconnects after one call.
    connect(
        explore->items(), &QAbstractItemModel::dataChanged, explore,
        [&explore] { explore->deleteLater(); }, Qt::SingleShotConnection);
    explore->ExplorePath(sandbox.path());
    // ExplorePath must have let the deferred delete run and then returned without touching the
    // destroyed control.
    QVERIFY(explore.isNull());
}

void TestExplorerControl::keyReleaseReports_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("press");
    QTest::addColumn<QStringList>("reported");  // names
    QTest::addColumn<QList<int>>("selected");

    // A default-constructed flags value, meaning no modifier.
    const Qt::KeyboardModifiers none;
    // The case starts with row 1 (a.png) selected, or row 0 for Left. press false means only a
    // release is sent.
    QTest::newRow("Right moves and reports the new item")
        << int(Qt::Key_Right) << none << true << QStringList{"b.png"} << QList<int>{2};
    QTest::newRow("Left at the first item reports it again")
        << int(Qt::Key_Left) << none << true << QStringList{"sub"} << QList<int>{0};
    // Pressing and releasing Control alone reports nothing and leaves row 1 selected.
    QTest::newRow("Control alone reports nothing")
        << int(Qt::Key_Control) << Qt::KeyboardModifiers(Qt::ControlModifier) << true
        << QStringList{} << QList<int>{1};
    QTest::newRow("Right released with Control held reports the selected item")
        << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier) << false
        << QStringList{"a.png"} << QList<int>{1};
    // Control+Right moves only the focus mark; without the select step nothing is selected
    // there, so there is nothing to report.
    QTest::newRow("Control+Right does not select the item it moves to")
        << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier) << true << QStringList{}
        << QList<int>{1};
    // Shift+Right keeps row 1 and adds row 2; the report names the newly reached b.png.
    QTest::newRow("Shift+Right extends and reports")
        << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier) << true
        << QStringList{"b.png"} << QList<int>{1, 2};
    // A release with no press, here of a letter, reports the row that is still selected.
    QTest::newRow("a letter reports the selected item")
        << int(Qt::Key_Q) << none << false << QStringList{"a.png"} << QList<int>{1};
}

void TestExplorerControl::keyReleaseReports() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, press);
    QFETCH(QStringList, reported);
    QFETCH(QList<int>, selected);
    Fixture f;
    f.makeStandardFolder();
    QVERIFY(f.showAndExplore());
    if (key == Qt::Key_Left) {
        f.select({0});
    } else {
        f.select({1});
    }
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);
    QListView* lv = f.explore.lv();
    // Rows with press false test the release path alone, as when the press went elsewhere.
    if (press) {
        SendKey(lv, QEvent::KeyPress, key, modifiers);
    }
    SendKey(lv, QEvent::KeyRelease, key, modifiers);

    QStringList expected;
    for (const QString& name : reported) {
        expected.push_back(f.path(name));
    }
    QCOMPARE(Reports(reports), expected);
    QCOMPARE(f.selectedRows(), selected);
    // Handling the keys must leave the keyboard focus on the list.
    QVERIFY(lv->hasFocus());
}

void TestExplorerControl::mouseReleaseReportsAndOpensMenu_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("row");  // -1: empty space
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<bool>("menu");
    // Row 3 is c.png and row 0 is the folder "sub". A left click reports what it lands on; a right
    // click on an item opens the menu without reporting.
    QTest::newRow("left on an image") << Qt::LeftButton << 3 << QStringList{"c.png"} << false;
    QTest::newRow("left on a folder reports the folder")
        << Qt::LeftButton << 0 << QStringList{"sub"} << false;
    QTest::newRow("left on empty space: nothing left selected")
        << Qt::LeftButton << -1 << QStringList{} << false;
    QTest::newRow("right on an item opens the menu")
        << Qt::RightButton << 2 << QStringList{} << true;
    QTest::newRow("right on empty space opens no menu")
        << Qt::RightButton << -1 << QStringList{} << false;
}

void TestExplorerControl::mouseReleaseReportsAndOpensMenu() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, row);
    QFETCH(QStringList, reported);
    QFETCH(bool, menu);
    Fixture f;
    f.makeStandardFolder();
    QVERIFY(f.showAndExplore());
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);

    // A point well below the single row of items in a 600-pixel-high control. The next line checks
    // that it really hits no item.
    const QPoint where = row >= 0 ? f.centreOf(row) : QPoint(30, 450);
    QVERIFY(!f.explore.lv()->indexAt(where).isValid() || row >= 0);
    QTest::mouseClick(f.explore.lv()->viewport(), button, {}, where);

    QStringList expected;
    for (const QString& name : reported) {
        expected.push_back(f.path(name));
    }
    QCOMPARE(Reports(reports), expected);
    QCOMPARE(f.explore.mnuMenu()->isVisible(), menu);
    // Closes the popup so it does not stay open once the row has been checked.
    f.explore.mnuMenu()->hide();
}

void TestExplorerControl::nextAndPrevItemReportNowAndAfterThePostedKey() {
    Fixture f;
    f.makeStandardFolder();
    QVERIFY(f.showAndExplore());
    const QString c = f.path(QStringLiteral("c.png"));
    const QString d = f.path(QStringLiteral("d.png"));
    const QString e = f.path(QStringLiteral("e.png"));

    // Row 3 is c.png. NextItem reports c at once; d follows only after events run, and selection
    // moves to row 4.
    f.select({3});
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);
    f.explore.NextItem();
    QCOMPARE(Reports(reports), QStringList{c});
    // QTRY_COMPARE keeps processing events until the second report arrives or the timeout passes.
    QTRY_COMPARE(Reports(reports), (QStringList{c, d}));
    QCOMPARE(f.selectedRows(), QList<int>{4});

    reports.clear();
    // From row 4 (d.png), PrevItem reports d at once, then c, and leaves row 3 selected.
    f.explore.PrevItem();
    QCOMPARE(Reports(reports), QStringList{d});
    QTRY_COMPARE(Reports(reports), (QStringList{d, c}));
    QCOMPARE(f.selectedRows(), QList<int>{3});

    // No wrap-around at the end: the same item is reported again.
    f.select({5});
    reports.clear();
    f.explore.NextItem();
    // At row 5 there is no next item. Both reports name e.png and the selection stays put.
    QTRY_COMPARE(Reports(reports), (QStringList{e, e}));
    QCOMPARE(f.selectedRows(), QList<int>{5});
}

void TestExplorerControl::nextItemOnEmptyListDoesNothing() {
    Fixture f;
    // The empty report that opens the scan is sent before the spy exists, so it is not counted.
    QVERIFY(f.showAndExplore());
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);
    f.explore.NextItem();
    f.explore.PrevItem();
    // Runs anything NextItem or PrevItem may have posted before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(reports.count(), 0);
}

void TestExplorerControl::setSelectedFocusIgnoresLetterCase() {
    Fixture f;
    f.makeStandardFolder();
    QVERIFY(f.showAndExplore());
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);

    // The upper-case name still matches d.png at row 4. SelectedPath gives the stored spelling,
    // not the one passed in.
    f.explore.SetSelectedFocus(f.path(QStringLiteral("D.PNG")));
    QCOMPARE(f.selectedRows(), QList<int>{4});
    QCOMPARE(f.explore.SelectedPath(), f.path(QStringLiteral("d.png")));

    // An unknown path clears the selection, and SelectedIndex becomes -1.
    f.explore.SetSelectedFocus(f.path(QStringLiteral("nothing.png")));
    QCOMPARE(f.selectedRows(), QList<int>{});
    QCOMPARE(f.explore.SelectedIndex(), -1);
    // Neither call reports, unlike NextItem and PrevItem.
    QCOMPARE(reports.count(), 0);
}

void TestExplorerControl::menuHasItsEntriesInOrder() {
    Fixture f;
    // Checked before any scan; every entry exists and is enabled from construction.
    QMenu* menu = f.explore.mnuMenu();
    QCOMPARE(menu->title(), QStringLiteral("MENU"));
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        // A separator is written as "-" because it has no text.
        entries.push_back(action->objectName() + QLatin1Char('=') +
                          (action->isSeparator() ? QStringLiteral("-") : action->text()));
        QVERIFY(action->isEnabled() && action->isVisible());
    }
    QCOMPARE(entries, (QStringList{"mnuCopyImage=Copy Image", "mnuSep1=-", "mnuCopyTo=Copy To",
                                   "mnuMoveTo=Move To", "mnuDelete=Delete", "mnuRename=Rename"}));
}

void TestExplorerControl::menuEntriesChooseOperations_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Qt::KeyboardModifiers>("keyState");
    QTest::addColumn<QList<int>>("operations");
    QTest::addColumn<int>("rowSelected");
    const Qt::KeyboardModifiers none;
    // Row 2 is b.png and row 0 is the folder "sub". Each entry maps to one code. Delete gives 2,
    // or 3 when the key state query reports Shift. Rename gives 5 on a folder as on an image. Copy
    // Image sends no code at all.
    QTest::newRow("Copy To") << "mnuCopyTo" << none << QList<int>{1} << 2;
    QTest::newRow("Move To") << "mnuMoveTo" << none << QList<int>{4} << 2;
    QTest::newRow("Delete") << "mnuDelete" << none << QList<int>{2} << 2;
    QTest::newRow("Delete with Shift down")
        << "mnuDelete" << Qt::KeyboardModifiers(Qt::ShiftModifier) << QList<int>{3} << 2;
    QTest::newRow("Rename") << "mnuRename" << none << QList<int>{5} << 2;
    QTest::newRow("Rename on a folder item") << "mnuRename" << none << QList<int>{5} << 0;
    QTest::newRow("Copy Image") << "mnuCopyImage" << none << QList<int>{} << 2;
}

void TestExplorerControl::menuEntriesChooseOperations() {
    QFETCH(QString, entry);
    QFETCH(Qt::KeyboardModifiers, keyState);
    QFETCH(QList<int>, operations);
    QFETCH(int, rowSelected);
    Fixture f;
    f.makeStandardFolder();
    QVERIFY(f.showAndExplore());
    // Fixes the modifiers the control sees through its key state query, so Shift can count as held
    // without any key event.
    f.explore.setKeyStateQuery([keyState] { return keyState; });
    // The right click on the row opens the menu before any entry is triggered.
    QTest::mouseClick(f.explore.lv()->viewport(), Qt::RightButton, {}, f.centreOf(rowSelected));
    QVERIFY(f.explore.mnuMenu()->isVisible());

    QSignalSpy chosen(&f.explore, &ImageExplore::FileOperationRequested);
    QSignalSpy copyImage(&f.explore, &ImageExplore::CopyImageRequested);
    // Finds the entry by object name; trigger() runs it at once, without the popup taking a click.
    QAction* action = f.explore.mnuMenu()->findChild<QAction*>(entry);
    QVERIFY(action != nullptr);
    action->trigger();
    f.explore.mnuMenu()->hide();

    QCOMPARE(Ints(chosen), operations);
    // Copy Image is expected to send the path of the right-clicked row through its own signal.
    QCOMPARE(Reports(copyImage), entry == QStringLiteral("mnuCopyImage")
                                     ? QStringList{f.explore.items()->pathAt(rowSelected)}
                                     : QStringList{});
}

void TestExplorerControl::deleteKeyChoosesRecycleBinOrPermanent_data() {
    // The Delete key goes either to the list or to the control itself. Without Shift it is
    // expected to give 2, with Shift 3, in both places.
    QTest::addColumn<bool>("onList");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("operation");
    QTest::newRow("Delete on the list") << true << Qt::KeyboardModifiers() << 2;
    QTest::newRow("Shift+Delete on the list")
        << true << Qt::KeyboardModifiers(Qt::ShiftModifier) << 3;
    QTest::newRow("Delete on the control") << false << Qt::KeyboardModifiers() << 2;
    QTest::newRow("Shift+Delete on the control")
        << false << Qt::KeyboardModifiers(Qt::ShiftModifier) << 3;
}

void TestExplorerControl::deleteKeyChoosesRecycleBinOrPermanent() {
    QFETCH(bool, onList);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, operation);
    Fixture f;
    f.makeStandardFolder();
    QVERIFY(f.showAndExplore());
    // The key's own modifiers decide, whatever the key state query would say.
    f.explore.setKeyStateQuery([] { return Qt::KeyboardModifiers(); });
    QSignalSpy chosen(&f.explore, &ImageExplore::FileOperationRequested);
    // The cast gives both branches of the conditional the common type QWidget*, which keyClick
    // takes.
    QTest::keyClick(onList ? static_cast<QWidget*>(f.explore.lv()) : &f.explore, Qt::Key_Delete,
                    modifiers);
    QCOMPARE(Ints(chosen), QList<int>{operation});
}

void TestExplorerControl::removeSelectedItem_data() {
    QTest::addColumn<QList<int>>("selected");  // the last one is the list's selected item
    QTest::addColumn<QStringList>("removeFiles");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<QList<int>>("selectedAfter");

    // Row 3 (c.png) is removed and the item just before it, b.png, is selected and reported.
    QTest::newRow("third image: the one before is selected and reported")
        << QList<int>{3} << QStringList{"c.png"}
        << QStringList{"sub", "a.png", "b.png", "d.png", "e.png"} << QStringList{"b.png"}
        << QList<int>{2};
    // Removing row 0, a folder, leaves nothing before it to select, so nothing is reported.
    // ImagePaths never held "sub", so it keeps all five images.
    QTest::newRow("first item, a folder: nothing selected, ImagePaths unchanged")
        << QList<int>{0} << QStringList{"sub"}
        << QStringList{"a.png", "b.png", "c.png", "d.png", "e.png"} << QStringList{}
        << QList<int>{};
    // Rows 2 to 4 all vanish. a.png, just before the focused row 4, is selected.
    QTest::newRow("several selected, all gone")
        << QList<int>{2, 3, 4} << QStringList{"b.png", "c.png", "d.png"}
        << QStringList{"sub", "a.png", "e.png"} << QStringList{"a.png"} << QList<int>{1};
    // b.png still exists, so only c.png and d.png go, and b.png (row 2, the item before the
    // focused d.png) is selected.
    QTest::newRow("several selected, one still there")
        << QList<int>{2, 3, 4} << QStringList{"c.png", "d.png"}
        << QStringList{"sub", "a.png", "b.png", "e.png"} << QStringList{"b.png"} << QList<int>{2};
    // The focused row is 2, the last one given. With b, d and e gone, a.png before it is selected.
    QTest::newRow("focused item first of several")
        << QList<int>{4, 5, 2} << QStringList{"b.png", "d.png", "e.png"}
        << QStringList{"sub", "a.png", "c.png"} << QStringList{"a.png"} << QList<int>{1};
}

void TestExplorerControl::removeSelectedItem() {
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, removeFiles);
    QFETCH(QStringList, remaining);
    QFETCH(QStringList, reported);
    QFETCH(QList<int>, selectedAfter);
    Fixture f;
    f.makeStandardFolder();
    QVERIFY(f.showAndExplore());
    f.select(selected);
    // The last selected row is the current one, and SelectedIndex() is expected to return it.
    const int focused = selected.last();
    QCOMPARE(f.explore.SelectedIndex(), focused);
    for (const QString& name : removeFiles) {
        const QString file = f.path(name);
        // Files are deleted on disk first; the rows to drop follow which selected entries no
        // longer exist.
        QVERIFY(QFileInfo(file).isDir() ? QDir().rmdir(file) : QFile::remove(file));
    }
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);

    f.explore.RemoveSelectedItem(f.explore.SelectedIndex());

    QCOMPARE(f.names(), remaining);
    QStringList expectedPaths;
    for (const QString& name : remaining) {
        if (name != QStringLiteral("sub")) {
            expectedPaths.push_back(f.path(name));
        }
    }
    QCOMPARE(f.explore.ImagePaths(), expectedPaths);
    QStringList expectedReports;
    for (const QString& name : reported) {
        expectedReports.push_back(f.path(name));
    }
    QCOMPARE(Reports(reports), expectedReports);
    QCOMPARE(f.selectedRows(), selectedAfter);
}

// Unlike a scan of an empty folder, removing the last item leaves the note hidden and reports
// nothing.
void TestExplorerControl::removingTheOnlyItemKeepsTheNoteHidden() {
    Fixture f;
    const QString only = f.sandbox.addImage(QStringLiteral("only.png"), QSize(10, 10));
    QVERIFY(f.showAndExplore());
    QVERIFY(QFile::remove(only));
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);
    f.explore.RemoveSelectedItem(0);
    QCOMPARE(f.explore.items()->rowCount(), 0);
    QVERIFY(f.explore.ImagePaths().isEmpty());
    QVERIFY(!f.explore.Text1()->isVisible());
    QCOMPARE(reports.count(), 0);
}

void TestExplorerControl::updateAfterOperation_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("pathTO");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("imageNames");
    QTest::addColumn<bool>("sameThumbnail");

    // Paths are sandbox names. "C.PNG" matches c.png at row 3 whatever the letter case. Renaming
    // keeps the row and its thumbnail but changes its path.
    QTest::newRow("rename, path in other letter case")
        << "C.PNG"
        << "renamed.png" << QStringList{"sub", "a.png", "b.png", "renamed.png", "d.png", "e.png"}
        << QStringList{"a.png", "b.png", "renamed.png", "d.png", "e.png"} << true;
    // An empty target removes the matched row, so d.png moves up to row 3 and that row's thumbnail
    // key differs.
    QTest::newRow("delete or move, path in other letter case")
        << "c.Png"
        << "" << QStringList{"sub", "a.png", "b.png", "d.png", "e.png"}
        << QStringList{"a.png", "b.png", "d.png", "e.png"} << false;
    // An unknown path changes nothing.
    QTest::newRow("a path no item carries")
        << "zzz.png"
        << "" << QStringList{"sub", "a.png", "b.png", "c.png", "d.png", "e.png"}
        << QStringList{"a.png", "b.png", "c.png", "d.png", "e.png"} << true;
}

void TestExplorerControl::updateAfterOperation() {
    QFETCH(QString, path);
    QFETCH(QString, pathTO);
    QFETCH(QStringList, names);
    QFETCH(QStringList, imageNames);
    QFETCH(bool, sameThumbnail);
    Fixture f;
    f.makeStandardFolder();
    QVERIFY(f.showAndExplore());
    // Row 5 (e.png) stays selected throughout. The closing check shows that no operation moves the
    // selection.
    f.select({5});
    // Compared afterwards to tell a kept thumbnail from one now belonging to another item.
    const qint64 thumbnailKey = f.explore.items()->pictureAt(3).cacheKey();
    QSignalSpy reports(&f.explore, &ImageExplore::CurrSelectedImage);

    f.explore.UpdateAfterOperation(f.path(path), pathTO.isEmpty() ? QString() : f.path(pathTO));

    QCOMPARE(f.names(), names);
    QStringList expectedPaths;
    for (const QString& name : imageNames) {
        expectedPaths.push_back(f.path(name));
    }
    QCOMPARE(f.explore.ImagePaths(), expectedPaths);
    if (!pathTO.isEmpty()) {
        QCOMPARE(f.explore.items()->pathAt(3), f.path(pathTO));
    }
    QCOMPARE(f.explore.items()->pictureAt(3).cacheKey() == thumbnailKey, sameThumbnail);
    // Updating after an operation never reports.
    QCOMPARE(reports.count(), 0);
    QCOMPARE(f.explore.SelectedPath(), f.path(QStringLiteral("e.png")));
}

void TestExplorerControl::controlKeepsItsMinimumWidthAndPlacesTheNote() {
    Fixture f;
    f.explore.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.explore));
    // 1440 twips per inch divided by the screen's logical DPI; at 96 DPI that is 15 twips per
    // pixel.
    const double twipsPerPixel = 1440.0 / f.explore.screen()->logicalDotsPerInchX();
    // At 96 DPI this asks for 66 pixels, and the width is expected to come back as ceil(1600 / 15)
    // = 107.
    f.explore.resize(int(1000 / twipsPerPixel), 300);
    QCOMPARE(f.explore.width(), int(std::ceil(1600 / twipsPerPixel)));

    f.explore.resize(600, 400);
    // At 600x400 the list fills the whole control.
    QCOMPARE(f.explore.lv()->geometry(), QRect(0, 0, 600, 400));
    const QRect note = f.explore.Text1()->geometry();
    // At 96 DPI: left 285 / 15 = 19, top 1155 / 15 = 77, and width 600 - 400 / 15 = 573.33,
    // rounded to 573.
    QCOMPARE(note.left(), int(std::lround(285 / twipsPerPixel)));
    QCOMPARE(note.top(), int(std::lround(1155 / twipsPerPixel)));
    QCOMPARE(note.width(), int(std::lround(600 - 400 / twipsPerPixel)));
}

}  // namespace lorvane

namespace lorvane {

namespace {

// Items in the list's first row.
int ColumnsShown(const ImageExplore& explore) {
    // Counts items from row 0 while their visual rect starts at the same top as row 0's. It stops
    // at the first item on a lower line or at the end of the model, and gives 0 when there are no
    // rows.
    const QListView* list = explore.lv();
    const int top = list->visualRect(explore.items()->index(0)).top();
    int columns = 0;
    while (columns < explore.items()->rowCount() &&
           list->visualRect(explore.items()->index(columns)).top() == top) {
        ++columns;
    }
    return columns;
}

}  // namespace

void TestExplorerControl::everyWidthShowsTheColumnsItHolds() {
    // One list that needs no scroll bar and one that does, side by side at every width.
    Fixture shortList;
    // The two fixtures differ only in height: 1800 leaves room for all eight items, while 300
    // forces a vertical scroll bar.
    Fixture longList;
    for (Fixture* f : {&shortList, &longList}) {
        for (int i = 0; i < 8; ++i) {
            // Zero-padded names (p00 to p07) keep name order and numeric order the same.
            f->sandbox.addImage(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')),
                                QSize(40, 30));
        }
    }
    shortList.explore.resize(1100, 1800);
    longList.explore.resize(1100, 300);
    QVERIFY(shortList.showAndExplore());
    QVERIFY(longList.showAndExplore());
    const auto* delegate =
        qobject_cast<ExplorerItemDelegate*>(longList.explore.lv()->itemDelegate());
    QVERIFY(delegate);
    // The width one item takes in the grid, read from the delegate.
    const int cell = delegate->cellSize().width();
    const QListView* list = shortList.explore.lv();
    // The room a vertical scroll bar takes in the style in use.
    const int barExtent =
        list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list->verticalScrollBar());

    // Widths from 240 to 1094 in steps of 7, each applied to both lists before comparing.
    for (int width = 240; width <= 1100; width += 7) {
        shortList.explore.resize(width, 1800);
        longList.explore.resize(width, 300);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(!shortList.explore.lv()->verticalScrollBar()->isVisible());
        QVERIFY(longList.explore.lv()->verticalScrollBar()->isVisible());
        const int columns = ColumnsShown(shortList.explore);
        const QString at = QStringLiteral("at width %1: %2 columns").arg(width).arg(columns);
        // The scroll bar showing or not never changes the columns.
        QVERIFY2(ColumnsShown(longList.explore) == columns, qPrintable(at));
        // The columns shown fit, and one more would not beside the scroll bar's room.
        const int room = list->viewport()->width();
        QVERIFY2(columns * cell <= room, qPrintable(at));
        // For example, with a cell of 150, a room of 1000 and a bar of 17: 6 columns use 900, and
        // 7 would need 1050, which is at least 983, so 6 is the expected count.
        QVERIFY2((columns + 1) * cell >= room - barExtent, qPrintable(at));
    }
}

void TestExplorerControl::gridHoldsStillWhileAButtonIsDown() {
    Fixture f;
    f.makeStandardFolder();
    f.explore.resize(1000, 400);
    QVERIFY(f.showAndExplore());
    QListView* list = f.explore.lv();
    // The grid size at width 1000, before any button is pressed.
    const QSize before = list->gridSize();
    const QPoint where = f.centreOf(2);
    // Row 2 is b.png. The press stays held across the resize below.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, where);
    f.explore.resize(600, 400);
    QCoreApplication::processEvents();
    // While the button is down, the grid and the item under the pointer stay put, so the release
    // lands on the same row it was pressed on.
    QCOMPARE(list->gridSize(), before);
    QCOMPARE(list->indexAt(where).row(), 2);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, where);
    // The click completed on row 2 and selected only that row.
    QCOMPARE(f.selectedRows(), QList<int>{2});
    // Once the click is over the list fits its new width.
    QVERIFY(list->gridSize() != before);
}

void TestExplorerControl::rowsOnScreenFollowScrollingAndResizing() {
    Fixture f;
    for (int i = 0; i < 90; ++i) {
        // The files carry .png names but hold no image. With the maker returning an empty
        // Thumbnail, no decoding takes place.
        f.sandbox.addFile(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')), "x");
    }
    f.explore.setThumbnailMaker([](const QString&, bool) { return Thumbnail{}; });
    f.explore.resize(700, 450);
    auto* list = qobject_cast<ExplorerListView*>(f.explore.lv());
    QVERIFY(list != nullptr);
    // Starts as an empty range, so any shown row fails the check until visibleRowsChanged has been
    // emitted.
    std::pair<int, int> told{0, -1};
    // Keeps only the latest range emitted.
    connect(list, &ExplorerListView::visibleRowsChanged, this, [&](int first, int last) {
        told = {first, last};
    });
    QVERIFY(f.showAndExplore());
    QScrollBar* bar = list->verticalScrollBar();
    // Ninety rows in a 700x450 control must overflow, or scrolling would test nothing.
    QVERIFY(bar->maximum() > 0);

    // Every item the list shows is among the rows told, and the rows told are few.
    const auto check = [&](const QString& where) {
        // Lets the list emit its new range after a scroll or resize before checking.
        QCoreApplication::processEvents();
        const QRect viewport = list->viewport()->rect();
        for (int row = 0; row < f.explore.items()->rowCount(); ++row) {
            if (list->visualRect(f.index(row)).intersects(viewport)) {
                QVERIFY2(row >= told.first && row <= told.second,
                         qPrintable(QStringLiteral("%1: row %2 shown, told %3-%4")
                                        .arg(where)
                                        .arg(row)
                                        .arg(told.first)
                                        .arg(told.second)));
            }
        }
        // The range must stay narrow, so a signal naming every row would fail here.
        QVERIFY2(told.second - told.first < 40, qPrintable(where));
    };
    check(QStringLiteral("top"));
    bar->setValue(bar->maximum() / 2);
    check(QStringLiteral("middle"));
    bar->setValue(bar->maximum());
    check(QStringLiteral("bottom"));
    // At the bottom, the range must reach the last of the 90 rows, row 89.
    QCOMPARE(told.second, 89);
    // A wider and shorter control changes the rows per line, and the range must follow.
    f.explore.resize(1000, 300);
    check(QStringLiteral("wider"));
}

}  // namespace lorvane

// Builds the application object and runs every private slot. The generated moc file is included
// below because the Q_OBJECT class is defined in this file.
QTEST_MAIN(lorvane::TestExplorerControl)
#include "tst_explorer_control.moc"
