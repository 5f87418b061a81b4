/*
 * Runs viewer and explorer file operations through FileOperationRunner, either against a fake
 * shell that only records requests or against the real XDG shell working on a temporary folder
 * tree. init builds a fresh tree for each test: pics/a.jpg, b.jpg and c.jpg holding "A", "B" and
 * "C", an empty dest folder, and XDG_DATA_HOME inside the tree so trashed files land under
 * data/Trash/files. ScriptedPrompts supply the answers to confirmations and text input, and
 * ScriptedPicker supplies the destination folder and records each call. Outcomes are checked
 * through snapshot maps of relative path to contents, with "<dir>" for folders.
 */
#include "tst_runfileoperation.h"

#include <QStandardPaths>
#include <QTest>

#include "common/ScriptedPicker.h"
#include "fileops/ExplorerFileOperation.h"
#include "fileops/FileOperationRunner.h"
#include "fileops/FileTree.h"
#include "fileops/ViewerFileOperation.h"
#include "platform/XdgShellFileOperation.h"
#include "platform/fakes/FakeShellFileOperation.h"

namespace lorvane {

using namespace lorvane::testing;

namespace {

// The real shell on the test's folders, the user's answers from the script.
struct Engine {
    // Members are built in declaration order, so picker and shell exist before runner takes
    // references to them, whatever order this list shows.
    explicit Engine(Prompts& prompts) : shell(prompts), runner(shell, prompts, picker) {}
    ScriptedPicker picker;
    XdgShellFileOperation shell;
    FileOperationRunner runner;
};

}  // namespace

void TestRunFileOperation::init() {
    // Test mode keeps standard locations away from the user's own folders.
    QStandardPaths::setTestModeEnabled(true);
    // A new temporary tree per test function, removed again by cleanup, so no test sees files
    // moved or trashed by another.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    // The trash location follows XDG_DATA_HOME, which puts it inside the temporary tree where the
    // tests read it back.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root + QStringLiteral("/data")));
    m_prompts = std::make_unique<ScriptedPrompts>();
    writeFile(path("pics/a.jpg"), "A");
    writeFile(path("pics/b.jpg"), "B");
    writeFile(path("pics/c.jpg"), "C");
    QDir().mkpath(path("dest"));
}

void TestRunFileOperation::cleanup() {
    m_dir.reset();
}

QString TestRunFileOperation::path(const QString& relative) const {
    return m_root + QLatin1Char('/') + relative;
}

void TestRunFileOperation::requestForEveryCode_data() {
    QTest::addColumn<int>("opType");
    QTest::addColumn<bool>("explorer");
    QTest::addColumn<int>("function");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("target");
    // Operation codes 1 to 5 are copy, delete to trash, delete for good, move and rename, matching
    // kCopyTo and the others used below. Only trash deletes carry flag 0x40. A viewer copy or move
    // targets a full file path, while an explorer one targets the folder.
    QTest::newRow("viewer copy") << 1 << false << int(ShellFunction::Copy) << 0 << "dest/b.jpg";
    QTest::newRow("viewer delete") << 2 << false << int(ShellFunction::Delete) << 0x40 << "";
    QTest::newRow("viewer move") << 4 << false << int(ShellFunction::Move) << 0 << "dest/b.jpg";
    QTest::newRow("viewer rename")
        << 5 << false << int(ShellFunction::Rename) << 0 << "pics/new.jpg";
    QTest::newRow("explorer copy") << 1 << true << int(ShellFunction::Copy) << 0 << "dest/";
    QTest::newRow("explorer delete") << 2 << true << int(ShellFunction::Delete) << 0x40 << "";
    QTest::newRow("explorer delete for good") << 3 << true << int(ShellFunction::Delete) << 0 << "";
    QTest::newRow("explorer move") << 4 << true << int(ShellFunction::Move) << 0 << "dest/";
    QTest::newRow("explorer rename")
        << 5 << true << int(ShellFunction::Rename) << 0 << "pics/new.jpg";
}

void TestRunFileOperation::requestForEveryCode() {
    QFETCH(int, opType);
    QFETCH(bool, explorer);
    QFETCH(int, function);
    QFETCH(int, flags);
    QFETCH(QString, target);
    FakeShellFileOperation shell;
    ScriptedPicker picker;
    picker.folder = path("dest/");
    m_prompts->scriptInput("new.jpg");
    FileOperationRunner runner(shell, *m_prompts, picker);
    QObject window;

    // Position 1 makes b.jpg the shown image; the explorer runs select a.jpg and b.jpg with b.jpg
    // focused.
    const QStringList list{path("pics/a.jpg"), path("pics/b.jpg"), path("pics/c.jpg")};
    if (explorer)
        ExplorerFileOperation::Run(runner, opType, {path("pics/a.jpg"), path("pics/b.jpg")},
                                   path("pics/b.jpg"));
    else
        ViewerFileOperation::Run(runner, opType, ImageList(list, 1), false, &window);

    QCOMPARE(shell.requests().size(), 1);
    const ShellFileOperationRequest& request = shell.requests().first();
    QCOMPARE(int(request.function), function);
    QCOMPARE(int(request.flags), flags);
    QCOMPARE(request.target, target.isEmpty() ? QString() : path(target));
    // Only a viewer request carries the window as owner.
    QCOMPARE(request.owner, explorer ? nullptr : &window);
    // The source is each path followed by a NUL character. Explorer operations send every selected
    // item, a.jpg first, but a rename sends only the focused one.
    QString source = path("pics/b.jpg") + QChar(u'\0');
    if (explorer && opType != kRename)
        source.prepend(path("pics/a.jpg") + QChar(u'\0'));
    QCOMPARE(request.source, source);
    // The picker is asked once, with the operation code and the focused or shown file.
    if (opType == kCopyTo || opType == kMoveTo) {
        QCOMPARE(picker.calls.size(), 1);
        QCOMPARE(picker.calls.first().first, opType);
        QCOMPARE(picker.calls.first().second, path("pics/b.jpg"));
    }
    // The rename prompt offers the current file name as its default text.
    if (opType == kRename) {
        QCOMPARE(m_prompts->inputs().size(), 1);
        QCOMPARE(m_prompts->inputs().first().title, QStringLiteral("Rename File"));
        QCOMPARE(m_prompts->inputs().first().prompt, QStringLiteral("File Name:"));
        QCOMPARE(m_prompts->inputs().first().defaultText, QStringLiteral("b.jpg"));
    }
}

void TestRunFileOperation::cancelledPickerSendsNothing() {
    FakeShellFileOperation shell;
    ScriptedPicker picker;  // answers "" as a cancel does
    FileOperationRunner runner(shell, *m_prompts, picker);
    const ViewerFileOperationResult viewer =
        ViewerFileOperation::Run(runner, kMoveTo, ImageList({path("pics/a.jpg")}), false, nullptr);
    const ExplorerFileOperationResult explorer =
        ExplorerFileOperation::Run(runner, kCopyTo, {path("pics/a.jpg")}, path("pics/a.jpg"));
    QVERIFY(shell.requests().isEmpty());
    QVERIFY(!viewer.changed());
    QVERIFY(explorer.removed.isEmpty());
    // Both runs asked the picker once, and neither sent anything after its empty answer.
    QCOMPARE(picker.calls.size(), 2);
}

void TestRunFileOperation::viewerCopyLeavesListAlone() {
    Engine engine(*m_prompts);
    engine.picker.folder = path("dest");
    const QStringList list{path("pics/a.jpg"), path("pics/b.jpg")};

    const ViewerFileOperationResult result =
        ViewerFileOperation::Run(engine.runner, kCopyTo, ImageList(list, 1), false, nullptr);

    // Copying leaves the list and its position alone and needs no browser refresh; only the shown
    // b.jpg reaches dest, and pics still holds three files.
    QVERIFY(!result.changed());
    QVERIFY(!result.refreshBrowser);
    QCOMPARE(result.list, ImageList(list, 1));
    const QMap<QString, QByteArray> dest{{"b.jpg", "B"}};
    QCOMPARE(snapshot(path("dest")), dest);
    QCOMPARE(snapshot(path("pics")).size(), 3);
}

void TestRunFileOperation::viewerRemovesAndStepsToNeighbour_data() {
    QTest::addColumn<int>("opType");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("bCommand");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("shown");
    // Deleting index 1 of a, b, c leaves a, c showing index 1, which is c. Deleting the last wraps
    // to index 0, and moving the first shows b at index 0.
    QTest::newRow("delete the middle") << 2 << 1 << false << QStringList{"a.jpg", "c.jpg"} << 1;
    QTest::newRow("delete the last shows the first")
        << 2 << 2 << false << QStringList{"a.jpg", "b.jpg"} << 0;
    QTest::newRow("move the first") << 4 << 0 << false << QStringList{"b.jpg", "c.jpg"} << 0;
    QTest::newRow("opened from the command line")
        << 2 << 1 << true << QStringList{"a.jpg", "c.jpg"} << 1;
}

void TestRunFileOperation::viewerRemovesAndStepsToNeighbour() {
    QFETCH(int, opType);
    QFETCH(int, index);
    QFETCH(bool, bCommand);
    QFETCH(QStringList, left);
    QFETCH(int, shown);
    Engine engine(*m_prompts);
    engine.picker.folder = path("dest");
    // The scripted Yes answers the delete confirmation.
    m_prompts->scriptMessageAnswer(MessageResult::Yes);
    const QStringList list{path("pics/a.jpg"), path("pics/b.jpg"), path("pics/c.jpg")};
    const QString removed = list.at(index);

    const ViewerFileOperationResult result =
        ViewerFileOperation::Run(engine.runner, opType, ImageList(list, index), bCommand, nullptr);

    QStringList expected;
    for (const QString& name : left)
        expected.append(path("pics/") + name);
    QCOMPARE(result.change, ViewerFileOperationResult::Change::Removed);
    QCOMPARE(result.list, ImageList(expected, shown));
    // The browser is told to refresh only when the viewer was not opened from the command line;
    // refreshFrom names the removed file and refreshTo stays empty.
    QCOMPARE(result.refreshBrowser, !bCommand);
    QCOMPARE(result.refreshFrom, removed);
    QCOMPARE(result.refreshTo, QString());
    QVERIFY(!QFileInfo::exists(removed));
    const QString name = QFileInfo(removed).fileName();
    const QString kept =
        opType == kMoveTo ? path("dest/") + name : path("data/Trash/files/") + name;
    // Each file holds the upper-case first letter of its name, as init wrote it: "b.jpg" holds
    // "B".
    QCOMPARE(readFile(kept), QByteArray(name.left(1).toUpper().toLatin1()));
}

void TestRunFileOperation::viewerOnlyImageLeavesItEmpty() {
    Engine engine(*m_prompts);
    m_prompts->scriptMessageAnswer(MessageResult::Yes);
    const ViewerFileOperationResult result = ViewerFileOperation::Run(
        engine.runner, kDeleteToTrash, ImageList({path("pics/a.jpg")}), false, nullptr);
    // Removing the only image gives Emptied with position 0 and still asks the browser to refresh.
    QCOMPARE(result.change, ViewerFileOperationResult::Change::Emptied);
    QVERIFY(result.list.isEmpty());
    QCOMPARE(result.list.position(), 0);
    QVERIFY(result.refreshBrowser);
    QCOMPARE(readFile(path("data/Trash/files/a.jpg")), QByteArray("A"));
}

void TestRunFileOperation::viewerDeclinedDeleteChangesNothing() {
    Engine engine(*m_prompts);
    m_prompts->scriptMessageAnswer(MessageResult::No);
    const QStringList list{path("pics/a.jpg"), path("pics/b.jpg")};
    // A whole-tree snapshot before and after shows that a declined delete touches nothing, and
    // exactly one confirmation was shown.
    const auto before = snapshot(m_root);
    const ViewerFileOperationResult result =
        ViewerFileOperation::Run(engine.runner, kDeleteToTrash, ImageList(list), false, nullptr);
    QVERIFY(!result.changed());
    QVERIFY(!result.refreshBrowser);
    QCOMPARE(result.list, ImageList(list));
    QCOMPARE(snapshot(m_root), before);
    QCOMPARE(m_prompts->messages().size(), 1);
}

void TestRunFileOperation::viewerRename() {
    // init runs only once for both passes, so the command-line pass renames back the new.jpg left
    // by the first pass: b.jpg becomes new.jpg, then new.jpg becomes b.jpg.
    for (bool bCommand : {false, true}) {
        Engine engine(*m_prompts);
        const QString from = bCommand ? path("pics/new.jpg") : path("pics/b.jpg");
        m_prompts->scriptInput(bCommand ? "b.jpg" : "new.jpg");
        const QStringList list{path("pics/a.jpg"), from};

        const ViewerFileOperationResult result =
            ViewerFileOperation::Run(engine.runner, kRename, ImageList(list, 1), bCommand, nullptr);

        const QString to = bCommand ? path("pics/b.jpg") : path("pics/new.jpg");
        QCOMPARE(result.change, ViewerFileOperationResult::Change::Renamed);
        QCOMPARE(result.list, ImageList({path("pics/a.jpg"), to}, 1));
        QCOMPARE(result.refreshBrowser, !bCommand);
        QCOMPARE(result.refreshFrom, from);
        QCOMPARE(result.refreshTo, to);
        QCOMPARE(readFile(to), QByteArray("B"));
        QVERIFY(!QFileInfo::exists(from));
    }
}

void TestRunFileOperation::renameThatDoesNothing_data() {
    QTest::addColumn<QString>("answer");
    // None of these answers may send a request or show a message: the same name, an empty answer,
    // an existing folder's name, or "..".
    QTest::newRow("same name") << "a.jpg";
    QTest::newRow("cancel or empty") << "";
    QTest::newRow("existing folder") << "sub";
    QTest::newRow("parent folder") << "..";
}

void TestRunFileOperation::renameThatDoesNothing() {
    QFETCH(QString, answer);
    QDir().mkpath(path("pics/sub"));
    FakeShellFileOperation shell;
    ScriptedPicker picker;
    FileOperationRunner runner(shell, *m_prompts, picker);
    // Two answers are scripted, because the viewer run and the explorer run each ask once.
    m_prompts->scriptInput(answer);
    m_prompts->scriptInput(answer);
    const QStringList list{path("pics/a.jpg")};

    const ViewerFileOperationResult viewer =
        ViewerFileOperation::Run(runner, kRename, ImageList(list), false, nullptr);
    const ExplorerFileOperationResult explorer =
        ExplorerFileOperation::Run(runner, kRename, list, path("pics/a.jpg"));

    QVERIFY(shell.requests().isEmpty());
    QVERIFY(!viewer.changed());
    QCOMPARE(viewer.list, ImageList(list));
    QVERIFY(!explorer.renamed);
    QVERIFY(m_prompts->messages().isEmpty());
}

// Renaming onto an existing file is refused with one message containing "already exists", and the
// tree is left as it was.
void TestRunFileOperation::renameOntoExistingFileIsRefused() {
    Engine engine(*m_prompts);
    m_prompts->scriptInput("b.jpg");
    const auto before = snapshot(m_root);
    const ViewerFileOperationResult result = ViewerFileOperation::Run(
        engine.runner, kRename, ImageList({path("pics/a.jpg"), path("pics/b.jpg")}), false,
        nullptr);
    QVERIFY(!result.changed());
    QCOMPARE(snapshot(m_root), before);
    QCOMPARE(m_prompts->messages().size(), 1);
    QVERIFY(m_prompts->messages().first().text.contains("already exists"));
}

void TestRunFileOperation::renameTargetInRootFolder() {
    // renameTarget keeps the folder and swaps the name without doubling the root slash. joinTarget
    // adds a separator only when the folder lacks one: "/d" with a.jpg gives "/d/a.jpg".
    QCOMPARE(FileOperationRunner::renameTarget("/a.jpg", "b.jpg"), QStringLiteral("/b.jpg"));
    QCOMPARE(FileOperationRunner::renameTarget("/x/a.jpg", "b.jpg"), QStringLiteral("/x/b.jpg"));
    QCOMPARE(FileOperationRunner::joinTarget("/", "/x/a.jpg"), QStringLiteral("/a.jpg"));
    QCOMPARE(FileOperationRunner::joinTarget("/d/", "/x/a.jpg"), QStringLiteral("/d/a.jpg"));
    QCOMPARE(FileOperationRunner::joinTarget("/d", "/x/a.jpg"), QStringLiteral("/d/a.jpg"));

    // The outcome is built by hand; apply reports the doubled-slash target "//b.jpg" as "/b.jpg"
    // and puts the bare name "b.jpg" in newText.
    FileOperationOutcome outcome;
    outcome.sent = true;
    outcome.focusedGone = true;
    outcome.target = "//b.jpg";
    const ExplorerFileOperationResult result =
        ExplorerFileOperation::apply(kRename, outcome, "/a.jpg");
    QCOMPARE(result.renamedTo, QStringLiteral("/b.jpg"));
    QCOMPARE(result.newText, QStringLiteral("b.jpg"));
}

void TestRunFileOperation::explorerSeveralItemsKeepTheirNames_data() {
    QTest::addColumn<int>("opType");
    QTest::newRow("copy") << 1;
    QTest::newRow("move") << 4;
}

void TestRunFileOperation::explorerSeveralItemsKeepTheirNames() {
    QFETCH(int, opType);
    // A folder with one file inside shows that selected folders are carried over with their
    // contents under their own names.
    writeFile(path("pics/folder/inner.png"), "I");
    Engine engine(*m_prompts);
    engine.picker.folder = path("dest/");
    const QStringList selected{path("pics/a.jpg"), path("pics/c.jpg"), path("pics/folder")};

    const ExplorerFileOperationResult result =
        ExplorerFileOperation::Run(engine.runner, opType, selected, path("pics/c.jpg"));

    const QMap<QString, QByteArray> dest{
        {"a.jpg", "A"}, {"c.jpg", "C"}, {"folder", "<dir>"}, {"folder/inner.png", "I"}};
    QCOMPARE(snapshot(path("dest")), dest);
    // A move reports all three selected items as removed and leaves only b.jpg in pics. A copy
    // leaves all five entries: three files, the folder and its file.
    if (opType == kMoveTo) {
        QCOMPARE(result.removed, selected);
        const QMap<QString, QByteArray> left{{"b.jpg", "B"}};
        QCOMPARE(snapshot(path("pics")), left);
    } else {
        QVERIFY(result.removed.isEmpty());
        QCOMPARE(snapshot(path("pics")).size(), 5);
    }
}

void TestRunFileOperation::explorerDelete_data() {
    QTest::addColumn<int>("opType");
    QTest::addColumn<int>("answer");
    QTest::newRow("to the trash") << 2 << int(MessageResult::Yes);
    QTest::newRow("for good") << 3 << int(MessageResult::Yes);
    QTest::newRow("declined") << 2 << int(MessageResult::No);
}

void TestRunFileOperation::explorerDelete() {
    QFETCH(int, opType);
    QFETCH(int, answer);
    writeFile(path("pics/folder/inner.png"), "I");
    Engine engine(*m_prompts);
    // This is the answer to the single delete confirmation.
    m_prompts->scriptMessageAnswer(MessageResult(answer));
    const QStringList selected{path("pics/a.jpg"), path("pics/folder")};
    const auto before = snapshot(path("pics"));

    const ExplorerFileOperationResult result =
        ExplorerFileOperation::Run(engine.runner, opType, selected, path("pics/a.jpg"));

    QCOMPARE(m_prompts->messages().size(), 1);
    // The message counts the selected items, here two, and its wording depends on trash or
    // permanent delete.
    QCOMPARE(m_prompts->messages().first().text,
             opType == kDeleteToTrash
                 ? QStringLiteral("Are you sure you want to move these 2 items to the Trash?")
                 : QStringLiteral("Are you sure you want to permanently delete these 2 items?"));
    if (answer == int(MessageResult::No)) {
        QVERIFY(result.removed.isEmpty());
        QCOMPARE(snapshot(path("pics")), before);
        return;
    }
    QCOMPARE(result.removed, selected);
    const QMap<QString, QByteArray> left{{"b.jpg", "B"}, {"c.jpg", "C"}};
    QCOMPARE(snapshot(path("pics")), left);
    const QMap<QString, QByteArray> trashed{
        {"a.jpg", "A"}, {"folder", "<dir>"}, {"folder/inner.png", "I"}};
    const QMap<QString, QByteArray> inTrash =
        opType == kDeleteToTrash ? trashed : QMap<QString, QByteArray>();
    QCOMPARE(snapshot(path("data/Trash/files")), inTrash);
}

void TestRunFileOperation::explorerPartlyDeclinedMoveRemovesOnlyWhatLeft() {
    writeFile(path("dest/b.jpg"), "old B");
    Engine engine(*m_prompts);
    engine.picker.folder = path("dest");
    m_prompts->scriptMessageAnswer(MessageResult::No);  // keep the existing b.jpg
    const QStringList selected{path("pics/a.jpg"), path("pics/b.jpg"), path("pics/c.jpg")};

    const ExplorerFileOperationResult result =
        ExplorerFileOperation::Run(engine.runner, kMoveTo, selected, path("pics/b.jpg"));

    // Only a.jpg and c.jpg count as removed, since the declined overwrite kept b.jpg in pics and
    // the old b.jpg in dest.
    QCOMPARE(result.removed, QStringList({path("pics/a.jpg"), path("pics/c.jpg")}));
    const QMap<QString, QByteArray> dest{{"a.jpg", "A"}, {"b.jpg", "old B"}, {"c.jpg", "C"}};
    QCOMPARE(snapshot(path("dest")), dest);
    const QMap<QString, QByteArray> left{{"b.jpg", "B"}};
    QCOMPARE(snapshot(path("pics")), left);
}

void TestRunFileOperation::explorerRenamesFocusedItem() {
    Engine engine(*m_prompts);
    m_prompts->scriptInput("z.jpg");
    // Rename uses the focused b.jpg, not the first selected item, and removes nothing from the
    // list; newText carries the new bare name.
    const ExplorerFileOperationResult result = ExplorerFileOperation::Run(
        engine.runner, kRename, {path("pics/a.jpg"), path("pics/b.jpg")}, path("pics/b.jpg"));
    QVERIFY(result.renamed);
    QVERIFY(result.removed.isEmpty());
    QCOMPARE(result.renamedFrom, path("pics/b.jpg"));
    QCOMPARE(result.renamedTo, path("pics/z.jpg"));
    QCOMPARE(result.newText, QStringLiteral("z.jpg"));
    const QMap<QString, QByteArray> left{{"a.jpg", "A"}, {"c.jpg", "C"}, {"z.jpg", "B"}};
    QCOMPARE(snapshot(path("pics")), left);
}

}  // namespace lorvane
