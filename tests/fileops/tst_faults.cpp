// The shell's file operations when the system fails them part way: read and write errors, a full
// disk, a destination that goes away, a trash that cannot take the file, a folder moved into
// itself. After each, every source byte is where it was or whole at the destination, no partial
// file is left and no temporary file either.
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "FaultInjection.h"
#include "app/FileNames.h"
#include "common/RawNames.h"
#include "fileops/FileTree.h"
#include "platform/XdgShellFileOperation.h"
#include "platform/XdgTrash.h"
#include "platform/fakes/ScriptedPrompts.h"

namespace lorvane {

using namespace lorvane::testing;

namespace {

// Every fault below is armed at kBig / 3 = 1 MiB, so the failure strikes after some data has
// already moved.
constexpr qint64 kBig = 3 * 1024 * 1024;  // more than one buffer of the copy

// The sources are joined into the single source field; the empty target and zero flags are what
// the delete requests use.
ShellFileOperationRequest request(ShellFunction function, const QStringList& sources,
                                  const QString& target = {}, quint16 flags = 0) {
    ShellFileOperationRequest r;
    r.function = function;
    r.source = ShellFileOperationRequest::joinSources(sources);
    r.target = target;
    r.flags = flags;
    return r;
}

// The first mount binds the folder onto itself, and only a remount can add MS_RDONLY to a bind. If
// the remount fails, the bind is detached at once, because the caller records the path for
// unmounting only on success.
bool bindReadOnly(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) != 0) {
        return false;
    }
    if (::mount(nullptr, name.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
        0) {
        ::umount2(name.constData(), MNT_DETACH);
        return false;
    }
    return true;
}

// Every entry under root whose name marks it as a temporary of the file operations. Listed by
// the names' own bytes: Qt's listing would skip one that is not UTF-8.
QStringList temporariesUnder(const QString& root) {
    QStringList found;
    // A folder that cannot be read adds nothing instead of failing the search.
    for (const FolderEntry& entry : ReadFolder(root).value_or(QList<FolderEntry>())) {
        const QString path = root + QLatin1Char('/') + entry.name;
        if (entry.name.startsWith(QLatin1String(".lorvane-"))) {
            found.append(path);
        }
        // Recurses, so a temporary left deep inside a copied tree is found too.
        if (entry.type == FolderEntry::Type::Folder) {
            found += temporariesUnder(path);
        }
    }
    return found;
}

}  // namespace

class TestFileOperationFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void readErrorPartWay_data();
    void readErrorPartWay();
    void writeErrorPartWay_data();
    void writeErrorPartWay();
    void destinationGoesAwayPartWay_data();
    void destinationGoesAwayPartWay();
    void trashThatCannotTakeTheFile_data();
    void trashThatCannotTakeTheFile();
    void folderIntoItsOwnSubfolderIsRefused_data();
    void folderIntoItsOwnSubfolderIsRefused();
    void sourceThatCannotBeRemovedAfterAMove();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void trashTakesEveryName_data();
    void trashTakesEveryName();

private:
    QString path(const QString& relative) const { return m_root + QLatin1Char('/') + relative; }
    bool mount(const QString& relative, const char* options);
    bool bind(const QString& relative);
    ShellFileOperationResult run(const ShellFileOperationRequest& r);
    // The source tree with a big file in the middle of two small ones, and an empty destination
    // (on a file system of its own when crossDevice). False when that cannot be had here.
    bool prepare(bool crossDevice);
    // Every source byte where it was or whole at the destination, nothing else there, and no
    // temporary anywhere.
    void checkNothingLost();

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    // Newest first, so cleanup takes down a bind made inside a tmpfs before the tmpfs itself.
    QStringList m_mounts;
    // The source tree as prepare, or a test adding to it, left it: the reference every check
    // compares with.
    QMap<QString, QByteArray> m_sourceBefore;
};

// A fresh root for each test; XDG_DATA_HOME points into it, so the home trash the tests read is
// data/Trash under the root.
void TestFileOperationFaults::init() {
    QStandardPaths::setTestModeEnabled(true);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
    qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    m_prompts = std::make_unique<ScriptedPrompts>();
}

// The fault is cleared first: the wrappers act on the whole program, so one still armed could fail
// the calls this cleanup makes. Mounts come down before the contents, in m_mounts order.
void TestFileOperationFaults::cleanup() {
    clearFaults();
    for (const QString& mounted : std::as_const(m_mounts)) {
        unmount(mounted);
    }
    m_mounts.clear();
    RemoveContents(m_root);
    m_dir.reset();
}

// Records the mount only on success, so cleanup never unmounts what was never mounted.
bool TestFileOperationFaults::mount(const QString& relative, const char* options) {
    if (!mountTmpfs(path(relative), options)) {
        return false;
    }
    m_mounts.prepend(path(relative));
    return true;
}

bool TestFileOperationFaults::bind(const QString& relative) {
    if (!bindReadOnly(path(relative))) {
        return false;
    }
    m_mounts.prepend(path(relative));
    return true;
}

// A new operation for each run, sharing the scripted prompts so the test can read every message
// shown.
ShellFileOperationResult TestFileOperationFaults::run(const ShellFileOperationRequest& r) {
    XdgShellFileOperation shell(*m_prompts);
    return shell.run(r);
}

bool TestFileOperationFaults::prepare(bool crossDevice) {
    if (crossDevice && !mount(QStringLiteral("dest"), "size=32m")) {
        return false;
    }
    // On a tmpfs the mount point already exists; otherwise dest is made here, empty either way.
    QDir().mkpath(path(QStringLiteral("dest")));
    writeFile(path(QStringLiteral("src/tree/a.jpg")), pattern(1000, 1));
    writeFile(path(QStringLiteral("src/tree/b.jpg")), pattern(kBig, 2));
    writeFile(path(QStringLiteral("src/tree/c.jpg")), pattern(2000, 3));
    // Taken before any fault is armed, so it holds the true bytes of each source file.
    m_sourceBefore = snapshot(path(QStringLiteral("src")));
    return true;
}

void TestFileOperationFaults::checkNothingLost() {
    const QMap<QString, QByteArray> source = snapshot(path(QStringLiteral("src")));
    const QMap<QString, QByteArray> destination = snapshot(path(QStringLiteral("dest")));
    for (auto it = m_sourceBefore.cbegin(); it != m_sourceBefore.cend(); ++it) {
        // "tree/b.jpg" may now be "b.jpg" or "tree/b.jpg" at the destination.
        const QString name = it.key();
        // For "tree/b.jpg", bare is "b.jpg": a single file sent to dest/b.jpg lands under that
        // key.
        const QString bare = name.mid(name.lastIndexOf(u'/') + 1);
        const bool kept = source.value(name) == it.value();
        const bool moved =
            destination.value(name) == it.value() || destination.value(bare) == it.value();
        QVERIFY2(kept || moved, qPrintable(name));
    }
    // The reverse check: each file at the destination must equal its source byte for byte, under
    // its own name or under tree/. A copy cut short fails here.
    for (auto it = destination.cbegin(); it != destination.cend(); ++it) {
        const QString name = it.key();
        const QString inTree = QStringLiteral("tree/") + name;
        const bool whole =
            it.value() == m_sourceBefore.value(name) || it.value() == m_sourceBefore.value(inTree);
        QVERIFY2(whole, qPrintable(QStringLiteral("partial at the destination: ") + name));
    }
    const QStringList temporaries = temporariesUnder(m_root);
    QVERIFY2(temporaries.isEmpty(), qPrintable(temporaries.join(u' ')));
}

// Each row fails reads of b.jpg after 1 MiB; the cross-device moves must copy rather than rename,
// so the read error reaches them too.
void TestFileOperationFaults::readErrorPartWay_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("crossDevice");
    QTest::addColumn<int>("error");
    QTest::newRow("copy a file, EIO") << int(ShellFunction::Copy) << false << false << EIO;
    QTest::newRow("copy a folder, EIO") << int(ShellFunction::Copy) << true << false << EIO;
    QTest::newRow("move a file to another disk, EIO")
        << int(ShellFunction::Move) << false << true << EIO;
    QTest::newRow("move a folder to another disk, EIO")
        << int(ShellFunction::Move) << true << true << EIO;
    QTest::newRow("copy a folder, EACCES") << int(ShellFunction::Copy) << true << false << EACCES;
}

void TestFileOperationFaults::readErrorPartWay() {
    QFETCH(int, function);
    QFETCH(bool, folder);
    QFETCH(bool, crossDevice);
    QFETCH(int, error);
    if (!prepare(crossDevice)) {
        QSKIP("needs a file system of its own (mount, as root)");
    }
    const QString source = folder ? path("src/tree") : path("src/tree/b.jpg");
    // The path part matches only the big file, so a.jpg and c.jpg read freely and the failure
    // strikes inside b.jpg.
    injectFault(FaultCall::Read, "/src/tree/b.jpg", kBig / 3, error);

    const ShellFileOperationResult result = run(
        request(ShellFunction(function), {source}, path("dest/") + QFileInfo(source).fileName()));

    // A positive count proves the fault was reached; without it, a failing result could come from
    // something other than the injected read.
    QVERIFY(injectedFailures() > 0);
    QVERIFY(result.code != ShellResult::Ok);
    QCOMPARE(m_prompts->messages().size(), 1);
    QVERIFY2(m_prompts->messages().first().text.contains("b.jpg") ||
                 m_prompts->messages().first().text.contains("tree"),
             qPrintable(m_prompts->messages().first().text));
    // Cleared before the snapshots, which read b.jpg themselves and would otherwise fail on it.
    clearFaults();
    QCOMPARE(snapshot(path("src")), m_sourceBefore);
    // Empty, not just without b.jpg: any file copied whole before the failure must be gone as
    // well.
    QVERIFY(snapshot(path("dest")).isEmpty());
    checkNothingLost();
}

// ENOSPC and EDQUOT must both come back as DiskFull, other errors as Failed. The fsync and close
// rows fail on the first matching call, since allowance ignores afterBytes for them.
void TestFileOperationFaults::writeErrorPartWay_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("code");
    const int copy = int(ShellFunction::Copy);
    const int move = int(ShellFunction::Move);
    const int write = int(FaultCall::Write);
    QTest::newRow("copy a file, disk full")
        << copy << false << write << ENOSPC << ShellResult::DiskFull;
    QTest::newRow("copy a folder, disk full")
        << copy << true << write << ENOSPC << ShellResult::DiskFull;
    QTest::newRow("copy a file, quota")
        << copy << false << write << EDQUOT << ShellResult::DiskFull;
    QTest::newRow("move a folder to another disk, EIO")
        << move << true << write << EIO << ShellResult::Failed;
    QTest::newRow("copy a file, fsync fails")
        << copy << false << int(FaultCall::Fsync) << EIO << ShellResult::Failed;
    QTest::newRow("move a file to another disk, close fails")
        << move << false << int(FaultCall::Close) << EIO << ShellResult::Failed;
}

void TestFileOperationFaults::writeErrorPartWay() {
    QFETCH(int, function);
    QFETCH(bool, folder);
    QFETCH(int, call);
    QFETCH(int, error);
    QFETCH(int, code);
    // Moves go to another file system, so the bytes pass through write instead of being renamed
    // into place.
    const bool crossDevice = function == int(ShellFunction::Move);
    if (!prepare(crossDevice)) {
        QSKIP("needs a file system of its own (mount, as root)");
    }
    const QString source = folder ? path("src/tree") : path("src/tree/b.jpg");
    // The copy is written under a temporary name in the destination folder.
    injectFault(FaultCall(call), "/dest/", kBig / 3, error);

    const ShellFileOperationResult result = run(
        request(ShellFunction(function), {source}, path("dest/") + QFileInfo(source).fileName()));

    QVERIFY(injectedFailures() > 0);
    QCOMPARE(result.code, code);
    QCOMPARE(m_prompts->messages().size(), 1);
    clearFaults();
    QCOMPARE(snapshot(path("src")), m_sourceBefore);
    QVERIFY(snapshot(path("dest")).isEmpty());
    checkNothingLost();
}

// Three ways for the destination to go away, each tried on a file copy, a folder copy and a
// cross-device folder move.
void TestFileOperationFaults::destinationGoesAwayPartWay_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("how");
    const int copy = int(ShellFunction::Copy);
    const int move = int(ShellFunction::Move);
    for (const char* how : {"removed", "renamed", "replaced by a file"}) {
        QTest::addRow("copy a file, destination %s", how) << copy << false << QString(how);
        QTest::addRow("copy a folder, destination %s", how) << copy << true << QString(how);
        QTest::addRow("move a folder to another disk, destination %s", how)
            << move << true << QString(how);
    }
}

void TestFileOperationFaults::destinationGoesAwayPartWay() {
    QFETCH(int, function);
    QFETCH(bool, folder);
    QFETCH(QString, how);
    const bool crossDevice = function == int(ShellFunction::Move);
    // The destination folder is a folder inside the mounted one, so that it can go away.
    if (!prepare(crossDevice)) {
        QSKIP("needs a file system of its own (mount, as root)");
    }
    QVERIFY(QDir().mkpath(path("dest/in")));
    const QString source = folder ? path("src/tree") : path("src/tree/b.jpg");
    ShellFileOperationRequest r =
        request(ShellFunction(function), {source}, path("dest/in/") + QFileInfo(source).fileName());
    bool done = false;
    // Does the damage once, as soon as more than 1 MiB is done; done guards against repeats and
    // later proves the callback got that far. It returns true in every case.
    r.progress = [&](const ShellProgress& progress) {
        if (!done && progress.bytesDone > kBig / 3) {
            done = true;
            if (how == QLatin1String("removed")) {
                QDir(path("dest/in")).removeRecursively();
            } else if (how == QLatin1String("renamed")) {
                QDir().rename(path("dest/in"), path("dest/elsewhere"));
            } else {
                QDir(path("dest/in")).removeRecursively();
                writeFile(path("dest/in"), "a file now");
            }
        }
        return true;
    };

    const ShellFileOperationResult result = run(r);

    // Proves the operation passed the 1 MiB mark before it ended, so its failure came after the
    // folder went away.
    QVERIFY(done);
    QVERIFY(result.code != ShellResult::Ok);
    QCOMPARE(m_prompts->messages().size(), 1);
    QCOMPARE(snapshot(path("src")), m_sourceBefore);
    // What the test itself left there is not the operation's.
    QFile::remove(path("dest/in"));
    // In the renamed case the folder now lives at dest/elsewhere and must hold nothing the
    // operation wrote. It is then removed so checkNothingLost sees only what the operation left.
    const QMap<QString, QByteArray> elsewhere = snapshot(path("dest/elsewhere"));
    QVERIFY2(elsewhere.isEmpty(), qPrintable(QStringList(elsewhere.keys()).join(u' ')));
    QDir(path("dest/elsewhere")).removeRecursively();
    checkNothingLost();
}

// Three troubles, each answered both ways at the second message: No keeps the file, Yes deletes it
// for good.
void TestFileOperationFaults::trashThatCannotTakeTheFile_data() {
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<int>("answer");
    for (const char* trouble : {"read-only", "full", "read-only home"}) {
        QTest::addRow("%s trash, kept", trouble) << QString(trouble) << int(MessageResult::No);
        QTest::addRow("%s trash, deleted for good", trouble)
            << QString(trouble) << int(MessageResult::Yes);
    }
}

void TestFileOperationFaults::trashThatCannotTakeTheFile() {
    QFETCH(QString, trouble);
    QFETCH(int, answer);
    QString file;
    QString trash;
    // The read-only home case uses the home trash under data; the others use a tmpfs volume whose
    // trash is .Trash-<uid> at its top, as the trash specification names it.
    if (trouble == QLatin1String("read-only home")) {
        // The file beside the data folder: the home trash.
        file = path("photos/a.jpg");
        trash = path("data/Trash");
    } else {
        // The file and its trash on a small disk of their own: the volume's trash.
        if (!mount(QStringLiteral("volume"), "size=2m")) {
            QSKIP("needs a file system of its own (mount, as root)");
        }
        file = path("volume/photos/a.jpg");
        trash = path("volume/.Trash-") + QString::number(::getuid());
    }
    writeFile(file, pattern(100000, 4));
    QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")));
    QVERIFY(QDir().mkpath(trash + QStringLiteral("/info")));
    // An entry already in the trash, so the comparison after the run shows whether anything was
    // added beside it.
    writeFile(trash + QStringLiteral("/info/old.jpg.trashinfo"), "[Trash Info]\nPath=old.jpg\n");
    if (trouble.startsWith(QLatin1String("read-only"))) {
        // Only the trash folder becomes read-only, so the file outside it can still be deleted for
        // good.
        if (!bind(QDir(m_root).relativeFilePath(trash))) {
            QSKIP("needs a read-only bind mount (mount, as root)");
        }
    } else {
        // Fill the disk to the last byte.
        QFile filler(path("volume/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray chunk(4096, 'f');
        // Writes 4 KiB chunks until one falls short or a flush fails, leaving the 2 MiB volume no
        // room for a .trashinfo or a temporary.
        while (filler.write(chunk) == chunk.size() && filler.flush()) {
        }
    }
    const QMap<QString, QByteArray> trashBefore = snapshot(trash);
    // The first answer goes to the first message of the run, the second to the one saying the file
    // cannot be moved to the Trash; the run must show exactly these two.
    m_prompts->scriptMessageAnswer(MessageResult::Yes);
    m_prompts->scriptMessageAnswer(MessageResult(answer));

    const ShellFileOperationResult result =
        run(request(ShellFunction::Delete, {file}, {}, ShellFlags::AllowUndo));

    QCOMPARE(m_prompts->messages().size(), 2);
    QVERIFY2(m_prompts->messages().at(1).text.contains("cannot be moved to the Trash"),
             qPrintable(m_prompts->messages().at(1).text));
    const bool deleted = answer == int(MessageResult::Yes);
    // Only deleting for good counts as success; keeping the file reports a failure.
    QCOMPARE(result.code == ShellResult::Ok, deleted);
    QCOMPARE(QFileInfo::exists(file), !deleted);
    if (!deleted) {
        QCOMPARE(readFile(file), pattern(100000, 4));
    }
    // No half-made entry in the trash: its listing is as it was.
    QCOMPARE(snapshot(trash), trashBefore);
    QVERIFY(temporariesUnder(m_root).isEmpty());
}

// Four ways to spell a target inside src/tree, each tried for copy and for move.
void TestFileOperationFaults::folderIntoItsOwnSubfolderIsRefused_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("way");
    for (const int function : {int(ShellFunction::Copy), int(ShellFunction::Move)}) {
        const char* verb = function == int(ShellFunction::Copy) ? "copy" : "move";
        QTest::addRow("%s, through a link to the subfolder", verb) << function << "link";
        QTest::addRow("%s, through a link to the folder", verb) << function << "folder link";
        QTest::addRow("%s, through a bind mount", verb) << function << "bind";
        QTest::addRow("%s, spelled with dots", verb) << function << "dots";
    }
}

// Every target reaches src/tree/sub/tree: through sublink (src/tree/sub), through treelink
// (src/tree), by .. in the text, or through mirror, a bind of src/tree. The operation must see
// through each and refuse before touching anything.
void TestFileOperationFaults::folderIntoItsOwnSubfolderIsRefused() {
    QFETCH(int, function);
    QFETCH(QString, way);
    writeFile(path("src/tree/a.jpg"), pattern(5000, 5));
    QVERIFY(QDir().mkpath(path("src/tree/sub")));
    QString target;
    if (way == QLatin1String("link")) {
        QVERIFY(QFile::link(path("src/tree/sub"), path("sublink")));
        target = path("sublink/tree");
    } else if (way == QLatin1String("folder link")) {
        QVERIFY(QFile::link(path("src/tree"), path("treelink")));
        target = path("treelink/sub/tree");
    } else if (way == QLatin1String("dots")) {
        target = path("src/other/../tree/sub/tree");
        // src/other is made so the .. path exists on disk, not only as text.
        QVERIFY(QDir().mkpath(path("src/other")));
    } else {
        QVERIFY(QDir().mkpath(path("mirror")));
        const QByteArray from = QFile::encodeName(path("src/tree"));
        const QByteArray to = QFile::encodeName(path("mirror"));
        if (::mount(from.constData(), to.constData(), nullptr, MS_BIND, nullptr) != 0) {
            QSKIP("needs a bind mount (mount, as root)");
        }
        // Recorded by hand, since this bind stays writable and does not go through bind().
        m_mounts.prepend(path("mirror"));
        target = path("mirror/sub/tree");
    }
    const QMap<QString, QByteArray> before = snapshot(path("src"));

    const ShellFileOperationResult result =
        run(request(ShellFunction(function), {path("src/tree")}, target));

    QVERIFY(result.code != ShellResult::Ok);
    QCOMPARE(m_prompts->messages().size(), 1);
    QVERIFY2(m_prompts->messages().first().text.contains("subfolder of the source folder"),
             qPrintable(m_prompts->messages().first().text));
    QCOMPARE(snapshot(path("src")), before);
    QVERIFY(temporariesUnder(m_root).isEmpty());
}

// A cross-device move copies the tree and then removes the source; locked is bound read-only, so
// d.jpg cannot be removed and the move fails after the copy.
void TestFileOperationFaults::sourceThatCannotBeRemovedAfterAMove() {
    if (!prepare(true)) {
        QSKIP("needs a file system of its own (mount, as root)");
    }
    // The copy is whole, then the source cannot be taken away.
    writeFile(path("src/tree/locked/d.jpg"), pattern(3000, 6));
    // Taken again, so the reference includes locked/d.jpg, before the bind stops changes there.
    m_sourceBefore = snapshot(path("src"));
    if (!bind(QStringLiteral("src/tree/locked"))) {
        QSKIP("needs a read-only bind mount (mount, as root)");
    }

    const ShellFileOperationResult result =
        run(request(ShellFunction::Move, {path("src/tree")}, path("dest/tree")));

    QVERIFY(result.code != ShellResult::Ok);
    QCOMPARE(m_prompts->messages().size(), 1);
    // Whatever the source lost is whole at the destination.
    QMap<QString, QByteArray> atDestination;
    // Rekeyed under tree/ below, so its keys match those of the source snapshot.
    const QMap<QString, QByteArray> destination = snapshot(path("dest/tree"));
    for (auto it = destination.cbegin(); it != destination.cend(); ++it) {
        atDestination.insert(QStringLiteral("tree/") + it.key(), it.value());
    }
    const QMap<QString, QByteArray> source = snapshot(path("src"));
    // A file may be both still at the source and at the destination; either place satisfies the
    // check.
    for (auto it = m_sourceBefore.cbegin(); it != m_sourceBefore.cend(); ++it) {
        QVERIFY2(
            source.value(it.key()) == it.value() || atDestination.value(it.key()) == it.value(),
            qPrintable(it.key()));
    }
    QVERIFY(temporariesUnder(m_root).isEmpty());
}

// Each row names a folder: latin1 is not valid UTF-8 and utf8 is. In every row the file inside
// carries a byte that is not UTF-8.
void TestFileOperationFaults::namesThatAreNotUtf8_data() {
    QTest::addColumn<int>("function");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("crossDevice");
    QTest::addColumn<QByteArray>("folderName");
    const QByteArray latin1 = "caf\xe9";
    const QByteArray utf8 = "caf\xc3\xa9";
    QTest::newRow("copy a file") << int(ShellFunction::Copy) << false << false << latin1;
    QTest::newRow("copy a folder") << int(ShellFunction::Copy) << true << false << latin1;
    QTest::newRow("move a file") << int(ShellFunction::Move) << false << false << latin1;
    QTest::newRow("move a file to another disk")
        << int(ShellFunction::Move) << false << true << latin1;
    QTest::newRow("move a folder to another disk")
        << int(ShellFunction::Move) << true << true << latin1;
    // Qt's listing skips the file inside: the copy and its check would both go without it.
    QTest::newRow("move a UTF-8 folder holding one to another disk")
        << int(ShellFunction::Move) << true << true << utf8;
    QTest::newRow("copy a UTF-8 folder holding one")
        << int(ShellFunction::Copy) << true << false << utf8;
    QTest::newRow("rename") << int(ShellFunction::Rename) << false << false << latin1;
    QTest::newRow("delete for good") << int(ShellFunction::Delete) << false << false << latin1;
    QTest::newRow("delete a folder for good")
        << int(ShellFunction::Delete) << true << false << latin1;
    QTest::newRow("delete a UTF-8 folder holding one for good")
        << int(ShellFunction::Delete) << true << false << utf8;
}

// Names from old archives and other systems: bytes that are not UTF-8, which Qt's own listing
// skips and its name conversion changes. Every byte of such a file goes where it is sent.
void TestFileOperationFaults::namesThatAreNotUtf8() {
    QFETCH(int, function);
    QFETCH(bool, folder);
    QFETCH(bool, crossDevice);
    QFETCH(QByteArray, folderName);
    if (crossDevice && !mount(QStringLiteral("dest"), "size=16m")) {
        QSKIP("needs a file system of its own (mount, as root)");
    }
    QVERIFY(QDir().mkpath(path("dest")));
    const QByteArray root = QFile::encodeName(m_root);
    const QByteArray tree = root + "/src/" + folderName;
    // Made with mkdir on raw bytes, since Qt's path functions would convert the name.
    QVERIFY(::mkdir(QByteArray(root + "/src").constData(), 0755) == 0);
    QVERIFY(::mkdir(tree.constData(), 0755) == 0);
    const QByteArray file = tree + "/b\xff.jpg";
    const QByteArray content = pattern(70000, 7);
    // Opens by raw name and hands the descriptor to QFile, which then owns and closes it, so the
    // name never passes through Qt's conversion.
    const auto writeRaw = [](const QByteArray& name, const QByteArray& bytes) {
        QFile out;
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return fd >= 0 && out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle) &&
               out.write(bytes) == bytes.size();
    };
    QVERIFY(writeRaw(file, content));
    QVERIFY(writeRaw(tree + "/ok.jpg", "ok"));
    // Yields "<missing>" when the file cannot be opened, so a comparison fails with a visible
    // value.
    const auto readRaw = [](const QByteArray& name) {
        QFile in;
        const int fd = ::open(name.constData(), O_RDONLY);
        return fd >= 0 && in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
                   ? in.readAll()
                   : QByteArray("<missing>");
    };
    const QString source = NameFromNative(folder ? tree : file);
    // A rename stays in the same folder, under another name that is not UTF-8; every other
    // function sends the source into dest under its own name.
    const QString target = function == int(ShellFunction::Rename)
                               ? NameFromNative(tree + "/renamed \xfe.jpg")
                               : NameFromNative(root + "/dest/") + QFileInfo(source).fileName();
    m_prompts->scriptMessageAnswer(MessageResult::Yes);

    const ShellFileOperationResult result = run(request(ShellFunction(function), {source}, target));

    QCOMPARE(result.code, ShellResult::Ok);
    // For a folder, the file to check is the awkwardly named one inside the target; for a file,
    // the target itself.
    const QByteArray arrived = NativeName(target) + (folder ? "/b\xff.jpg" : "");
    switch (ShellFunction(function)) {
        case ShellFunction::Copy:
            QCOMPARE(readRaw(arrived), content);
            QCOMPARE(readRaw(file), content);
            break;
        case ShellFunction::Move:
        case ShellFunction::Rename:
            QCOMPARE(readRaw(arrived), content);
            // Checked both through Qt and by raw bytes, since Qt alone may not find a name it
            // cannot convert.
            QVERIFY(!QFileInfo::exists(NameFromNative(folder ? tree : file)) &&
                    ::access((folder ? tree : file).constData(), F_OK) != 0);
            break;
        case ShellFunction::Delete:
            QVERIFY(::access((folder ? tree : file).constData(), F_OK) != 0);
            break;
    }
    // ok.jpg must travel with its folder too, so an operation that handled only the awkward name
    // fails here.
    if (folder && function != int(ShellFunction::Delete)) {
        QCOMPARE(readRaw(NativeName(target) + "/ok.jpg"), QByteArray("ok"));
    }
    QVERIFY(temporariesUnder(m_root).isEmpty());
    // A message names the file with a replacement character, never with the raw bytes.
    for (const ScriptedPrompts::Message& message : m_prompts->messages()) {
        QVERIFY(!HasRawBytes(message.text));
    }
}

// Each row gives a name and how it must appear after the folder in Path=. Both long rows are 255
// bytes: 251 + 4, and 125 × 2 + 5.
void TestFileOperationFaults::trashTakesEveryName_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("encoded");  // Path= after the folder
    QTest::newRow("not UTF-8") << QByteArray("b\xff.jpg") << QByteArray("b%FF.jpg");
    QTest::newRow("a line break") << QByteArray("a\nb.jpg") << QByteArray("a%0Ab.jpg");
    QTest::newRow("a leading dash") << QByteArray("-rf.jpg") << QByteArray("-rf.jpg");
    QTest::newRow("255 bytes") << QByteArray(251, 'x') + ".jpg" << QByteArray(251, 'x') + ".jpg";
    QTest::newRow("255 bytes of two-byte characters")
        << QByteArray("\xc3\xa9").repeated(125) + "x.jpg"
        << QByteArray("%C3%A9").repeated(125) + "x.jpg";
}

// The trash keeps the real name in its .trashinfo, whatever the name: bytes that are not UTF-8,
// a line break, a name as long as a name may be (its .trashinfo would be longer still).
void TestFileOperationFaults::trashTakesEveryName() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, encoded);
    const QByteArray folder = QFile::encodeName(path("src"));
    QVERIFY(QDir().mkpath(path("src")));
    const QByteArray file = folder + '/' + name;
    // Created by raw bytes; no fault is armed, so the wrapped write and close pass straight
    // through.
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "data", 4), ssize_t(4));
    ::close(fd);

    const ShellFileOperationResult result =
        run(request(ShellFunction::Delete, {NameFromNative(file)}, {},
                    ShellFlags::AllowUndo | ShellFlags::NoConfirmation));

    QCOMPARE(result.code, ShellResult::Ok);
    QVERIFY(::access(file.constData(), F_OK) != 0);
    // Listed byte for byte: Qt's own listing would skip a name that is not UTF-8.
    const QList<FolderEntry> infos =
        ReadFolder(path("data/Trash/info")).value_or(QList<FolderEntry>());
    QCOMPARE(infos.size(), 1);
    const QByteArray infoName = NativeName(infos.first().name);
    QVERIFY(infoName.endsWith(".trashinfo"));
    // A 255-byte name plus ".trashinfo" would make 265 bytes, more than a name may hold, so the
    // info file's name must stay within 255.
    QVERIFY(infoName.size() <= 255);
    QFile infoFile;
    const int infoFd = ::open(
        QByteArray(QFile::encodeName(path("data/Trash/info/")) + infoName).constData(), O_RDONLY);
    QVERIFY(infoFd >= 0);
    QVERIFY(infoFile.open(infoFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    const QByteArray info = infoFile.readAll();
    // Path= holds the folder as XdgTrash encodes it, then the row's encoded name, on a line of its
    // own.
    QVERIFY2(info.contains("\nPath=" + XdgTrash::encodePath(path("src")) + '/' + encoded + '\n'),
             info.constData());
    // The file itself under the name its .trashinfo gives.
    const QByteArray stored = QFile::encodeName(path("data/Trash/files/")) + infoName.chopped(10);
    QFile kept(NameFromNative(stored));
    const int keptFd = ::open(stored.constData(), O_RDONLY);
    QVERIFY(keptFd >= 0);
    QVERIFY(kept.open(keptFd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCOMPARE(kept.readAll(), QByteArray("data"));
}

}  // namespace lorvane

QTEST_GUILESS_MAIN(lorvane::TestFileOperationFaults)
#include "tst_faults.moc"
