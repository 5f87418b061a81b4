/*
 * Tests the program's start-up and path helpers: how the command text becomes a start plan, which
 * switches and version options are recognised, the fallback icon theme, path existence with
 * wildcards and unusual names, parent folders, image indices in a list, and the early-photo path.
 * Most tests build a sandbox in a RawNameDir filled by FillSandbox, write "<dir>" in table rows
 * for its path and "<ff>" for a raw byte, and compare a helper's answer with the row. One test
 * runs the built program itself with its settings folders redirected.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/FileNames.h"
#include "app/IconTheme.h"
#include "app/Startup.h"
#include "common/RawNames.h"
#include "explorer/ExtensionLists.h"
#include "explorer/FolderListing.h"

namespace lorvane {

using testing::RawNameDir;
using testing::WriteRaw;

namespace {

// Table rows write "<dir>" for the sandbox folder, which only exists once the test runs.
QString InSandbox(QString text, const QTemporaryDir& dir) {
    // `text` is a by-value copy, so the replacement leaves the row's string untouched; for example
    // "<dir>/pics" becomes the sandbox path followed by "/pics".
    return text.replace(QLatin1String("<dir>"), dir.path());
}

// Table rows write "<ff>" for the byte 0xFF of a name that is not UTF-8.
QString WithRawBytes(const QString& text) {
    QString name = text;
    // NameFromNative gives the raw byte in the form the helpers accept; Qt's own reading of that
    // byte is a replacement character, which the row "name not UTF-8, read as Qt reads it" expects
    // not to find.
    return name.replace(QLatin1String("<ff>"), NameFromNative("\xff"));
}

// pics/ holds a.jpg, b.png and notes.txt; empty/ holds nothing; broken.jpg leads nowhere; odd/
// holds names from other systems: b<0xFF>.jpg, one with a line break and one with a leading dash.
void FillSandbox(const QTemporaryDir& dir) {
    QDir root(dir.path());
    // mkpath also creates pics itself; pics/sub is the folder that the "su*" wildcard row matches.
    QVERIFY(root.mkpath(QStringLiteral("pics/sub")));
    QVERIFY(root.mkpath(QStringLiteral("empty")));
    // The files are left empty because only their names matter here; top.jpg sits in the sandbox
    // root, the parent of both pics/ and empty/, and is the only image there.
    for (const char* name : {"pics/a.jpg", "pics/b.png", "pics/notes.txt", "top.jpg"}) {
        QFile file(root.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // QFile::link takes the target first, so broken.jpg becomes a symbolic link to gone.jpg, which
    // is never created.
    QVERIFY(QFile::link(root.filePath(QStringLiteral("gone.jpg")),
                        root.filePath(QStringLiteral("broken.jpg"))));
    QVERIFY(root.mkpath(QStringLiteral("odd")));
    // The folder is turned into native bytes so the raw names can be appended byte for byte;
    // WriteRaw then creates each file without the name passing through a QString.
    const QByteArray odd = QFile::encodeName(root.filePath(QStringLiteral("odd/")));
    for (const QByteArray& name :
         {QByteArray("b\xff.jpg"), QByteArray("new\nline.jpg"), QByteArray("-rf.jpg")}) {
        QVERIFY(WriteRaw(odd + name, "x"));
    }
}

}  // namespace

class TestApp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void planFollowsTheCommandText_data();
    void planFollowsTheCommandText();
    void switchesAreNotPathTested();
    void onlyDeassociateSkipsTheAssociationCheck_data();
    void onlyDeassociateSkipsTheAssociationCheck();

    void commandTextIsArgumentsJoinedByBlanks_data();
    void commandTextIsArgumentsJoinedByBlanks();
    void onlyTheVersionOptionAloneAsksForTheVersion_data();
    void onlyTheVersionOptionAloneAsksForTheVersion();
    void programPrintsItsVersionAndEnds();
    void fallbackIconThemeIsAnInstalledOne_data();
    void fallbackIconThemeIsAnInstalledOne();

    void existingPathIsAnEntryOrAWildcardMatch_data();
    void existingPathIsAnEntryOrAWildcardMatch();
    void namesStartingWithAColonAreFilesNotResources_data();
    void namesStartingWithAColonAreFilesNotResources();
    void parentFolderIsTextBeforeLastSeparator_data();
    void parentFolderIsTextBeforeLastSeparator();

    void imageIndexIsLowestExactMatch_data();
    void imageIndexIsLowestExactMatch();
    void viewerStartShowsTheGivenImageOrTheFirst_data();
    void viewerStartShowsTheGivenImageOrTheFirst();
    void earlyPhotoIsAListedJpegTheViewerWillShow_data();
    void earlyPhotoIsAListedJpegTheViewerWillShow();
};

// "folder" is the plan's folder: the parent of an existing file or wildcard match, and for an
// existing folder that folder's own parent. Switches count only when they are the whole text in
// exactly this letter case; anything else is tested as a path.
void TestApp::planFollowsTheCommandText_data() {
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<StartKind>("kind");
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty") << "" << StartKind::ShowBrowser << "";
    QTest::newRow("/Associate") << "/Associate" << StartKind::Associate << "";
    QTest::newRow("/DeAssociate") << "/DeAssociate" << StartKind::Deassociate << "";
    QTest::newRow("lower-case switch") << "/associate" << StartKind::ShowBrowser << "";
    QTest::newRow("lower-case deassociate") << "/deassociate" << StartKind::ShowBrowser << "";
    QTest::newRow("switch with more text") << "/Associate x" << StartKind::ShowBrowser << "";
    QTest::newRow("switch with a blank") << "/Associate " << StartKind::ShowBrowser << "";
    // Quotes are not removed, so the quoted text names no entry and the browser is shown.
    QTest::newRow("quoted path") << "\"<dir>/pics/a.jpg\"" << StartKind::ShowBrowser << "";
    QTest::newRow("existing file") << "<dir>/pics/a.jpg" << StartKind::OpenViewer << "<dir>/pics";
    // Planning does not filter by image type: any existing file opens the viewer.
    QTest::newRow("existing non-image file")
        << "<dir>/pics/notes.txt" << StartKind::OpenViewer << "<dir>/pics";
    QTest::newRow("existing folder") << "<dir>/pics" << StartKind::OpenViewer << "<dir>";
    QTest::newRow("wildcard matching something")
        << "<dir>/pics/*.jpg" << StartKind::OpenViewer << "<dir>/pics";
    QTest::newRow("wildcard matching nothing")
        << "<dir>/pics/*.gif" << StartKind::ShowBrowser << "";
    QTest::newRow("missing path") << "<dir>/pics/missing.jpg" << StartKind::ShowBrowser << "";
}

void TestApp::planFollowsTheCommandText() {
    QFETCH(QString, commandText);
    QFETCH(StartKind, kind);
    QFETCH(QString, folder);
    RawNameDir dir;
    QVERIFY(dir.isValid());
    FillSandbox(dir);

    // The one-argument PlanStart tests paths against the real file system, here the sandbox.
    const StartPlan plan = PlanStart(InSandbox(commandText, dir));
    QCOMPARE(plan.kind, kind);
    QCOMPARE(plan.folder, InSandbox(folder, dir));
    // For the viewer the plan's path is the command text unchanged; the other kinds carry no path
    // worth checking.
    if (kind == StartKind::OpenViewer) {
        QCOMPARE(plan.path, InSandbox(commandText, dir));
    }
}

// The recording path test says everything exists. The exact switches return their kind before it
// is consulted; "/associate" is tested once as a path and, since it "exists", opens the viewer
// with the folder before its only separator, which is empty.
void TestApp::switchesAreNotPathTested() {
    QStringList asked;
    const PathTest everythingExists = [&asked](const QString& text) {
        asked.push_back(text);
        return true;
    };
    QCOMPARE(PlanStart(QStringLiteral("/Associate"), everythingExists).kind, StartKind::Associate);
    QCOMPARE(PlanStart(QStringLiteral("/DeAssociate"), everythingExists).kind,
             StartKind::Deassociate);
    QVERIFY(asked.isEmpty());

    const StartPlan plan = PlanStart(QStringLiteral("/associate"), everythingExists);
    QCOMPARE(asked, QStringList{QStringLiteral("/associate")});
    QCOMPARE(plan.kind, StartKind::OpenViewer);
    QCOMPARE(plan.folder, QString());
}

// runsAssociateImageTypes is false only for Deassociate; endsAfterAssociation is true for both
// switch kinds and false for the viewer and the browser.
void TestApp::onlyDeassociateSkipsTheAssociationCheck_data() {
    QTest::addColumn<StartKind>("kind");
    QTest::addColumn<bool>("associates");
    QTest::addColumn<bool>("ends");
    QTest::newRow("deassociate") << StartKind::Deassociate << false << true;
    QTest::newRow("associate") << StartKind::Associate << true << true;
    QTest::newRow("viewer") << StartKind::OpenViewer << true << false;
    QTest::newRow("browser") << StartKind::ShowBrowser << true << false;
}

void TestApp::onlyDeassociateSkipsTheAssociationCheck() {
    QFETCH(StartKind, kind);
    QFETCH(bool, associates);
    QFETCH(bool, ends);
    StartPlan plan;
    plan.kind = kind;
    QCOMPARE(plan.runsAssociateImageTypes(), associates);
    QCOMPARE(plan.endsAfterAssociation(), ends);
}

// Arguments are joined with one blank each, with no quoting or unquoting; an empty argument
// therefore leaves two blanks, as "a", "", "b" gives "a  b".
void TestApp::commandTextIsArgumentsJoinedByBlanks_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("commandText");
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("one path with blanks") << QStringList{"/p/my photo.jpg"} << "/p/my photo.jpg";
    QTest::newRow("quotes kept") << QStringList{"\"/p/a.jpg\""} << "\"/p/a.jpg\"";
    QTest::newRow("several") << QStringList{"/Associate", "x"} << "/Associate x";
    QTest::newRow("empty argument") << QStringList{"a", "", "b"} << "a  b";
}

void TestApp::commandTextIsArgumentsJoinedByBlanks() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, commandText);
    QCOMPARE(CommandTextFromArguments(arguments), commandText);
}

// Only a single argument exactly equal to "--version" asks for the version; other letter case,
// extra arguments or a path spelled to that name do not.
void TestApp::onlyTheVersionOptionAloneAsksForTheVersion_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("asks");
    QTest::newRow("--version") << QStringList{"--version"} << true;
    QTest::newRow("nothing") << QStringList{} << false;
    QTest::newRow("other letter case") << QStringList{"--Version"} << false;
    QTest::newRow("with a path after it") << QStringList{"--version", "/p/a.jpg"} << false;
    QTest::newRow("a file of that name, given as a path") << QStringList{"./--version"} << false;
}

void TestApp::onlyTheVersionOptionAloneAsksForTheVersion() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, asks);
    QCOMPARE(AsksForVersion(arguments), asks);
}

void TestApp::programPrintsItsVersionAndEnds() {
    // The real program: it must answer without a window, a lock or the settings.
    QTemporaryDir home;
    // The XDG folders and LORVANE_REGISTRY all point into a temporary folder, so the run cannot
    // reach the user's settings; the last check shows the registry file there was never created.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        environment.insert(QLatin1String(name), home.path());
    environment.insert(QStringLiteral("LORVANE_REGISTRY"), home.filePath(QStringLiteral("r.reg")));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LORVANE_PROGRAM), {QStringLiteral("--version")});
    QVERIFY(program.waitForStarted());
    // Waits up to twenty seconds; on a timeout the process is killed and reaped before QVERIFY2
    // reports, so it is not left running.
    const bool ended = program.waitForFinished(20000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    QVERIFY2(ended, "the program did not end");
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()),
             QStringLiteral("Lorvane 1.1.0.0\n"));
    QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("r.reg"))));
}

// Each "installed" entry gets an index.theme and each "bare" one does not. The rows show the
// choice follows a preference among theme names rather than the search order: Adwaita wins from
// folder b, breeze-dark wins over breeze, and hicolor alone gives no theme.
void TestApp::fallbackIconThemeIsAnInstalledOne_data() {
    QTest::addColumn<QStringList>("installed");  // "<search folder>/<theme>", index.theme in each
    QTest::addColumn<QStringList>("bare");       // theme folders without an index.theme
    QTest::addColumn<QString>("chosen");
    QTest::newRow("Adwaita first")
        << QStringList{"b/breeze", "a/Adwaita"} << QStringList{} << "Adwaita";
    QTest::newRow("breeze-dark before breeze")
        << QStringList{"a/breeze", "b/breeze-dark"} << QStringList{} << "breeze-dark";
    QTest::newRow("a folder without index.theme is no theme")
        << QStringList{"b/breeze"} << QStringList{"a/Adwaita"} << "breeze";
    QTest::newRow("only hicolor: none") << QStringList{"a/hicolor"} << QStringList{} << "";
}

void TestApp::fallbackIconThemeIsAnInstalledOne() {
    QFETCH(QStringList, installed);
    QFETCH(QStringList, bare);
    QFETCH(QString, chosen);
    RawNameDir dir;
    QDir root(dir.path());
    for (const QString& theme : bare)
        QVERIFY(root.mkpath(theme));
    for (const QString& theme : installed) {
        QVERIFY(root.mkpath(theme));
        QFile index(root.filePath(theme + QStringLiteral("/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
    }
    // The search list ends in a folder that is never created, so a missing search folder must
    // simply be skipped.
    const QStringList searchPaths{root.filePath(QStringLiteral("a")),
                                  root.filePath(QStringLiteral("b")),
                                  root.filePath(QStringLiteral("missing"))};
    QCOMPARE(ChooseFallbackIconTheme(searchPaths), chosen);
}

// Plain names must match an entry exactly, in letter case too; a trailing separator fails; a
// broken link counts as an entry though its target is missing. Wildcards work only in the last
// part of the path and ignore letter case; "?" stands for exactly one character, so "?.jpg"
// matches a.jpg while "?.txt" does not match notes.txt.
void TestApp::existingPathIsAnEntryOrAWildcardMatch_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exists");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("file") << "<dir>/pics/a.jpg" << true;
    QTest::newRow("folder") << "<dir>/pics" << true;
    QTest::newRow("folder with separator") << "<dir>/pics/" << false;
    QTest::newRow("missing") << "<dir>/pics/c.jpg" << false;
    QTest::newRow("other letter case") << "<dir>/pics/A.JPG" << false;
    QTest::newRow("broken link") << "<dir>/broken.jpg" << true;
    QTest::newRow("quoted") << "\"<dir>/pics/a.jpg\"" << false;
    QTest::newRow("star matches") << "<dir>/pics/*.png" << true;
    QTest::newRow("star matches nothing") << "<dir>/pics/*.gif" << false;
    QTest::newRow("star ignores case") << "<dir>/pics/A*.JPG" << true;
    QTest::newRow("question mark") << "<dir>/pics/?.jpg" << true;
    QTest::newRow("question mark too short") << "<dir>/pics/?.txt" << false;
    QTest::newRow("star matches folder") << "<dir>/pics/su*" << true;
    QTest::newRow("star in empty folder") << "<dir>/empty/*" << false;
    QTest::newRow("star in missing folder") << "<dir>/none/*" << false;
    QTest::newRow("star in folder part") << "<dir>/pi*/a.jpg" << false;
    QTest::newRow("name not UTF-8") << "<dir>/odd/b<ff>.jpg" << true;
    QTest::newRow("name not UTF-8, read as Qt reads it")
        << "<dir>/odd/b" + QString(QChar::ReplacementCharacter) + ".jpg" << false;
    // The "?" takes the place of the single raw byte in b<0xFF>.jpg.
    QTest::newRow("question mark matches a byte that is not UTF-8") << "<dir>/odd/b?.jpg" << true;
    QTest::newRow("name with a line break") << "<dir>/odd/new\nline.jpg" << true;
    QTest::newRow("name with a leading dash") << "<dir>/odd/-rf.jpg" << true;
}

void TestApp::existingPathIsAnEntryOrAWildcardMatch() {
    QFETCH(QString, text);
    QFETCH(bool, exists);
    RawNameDir dir;
    QVERIFY(dir.isValid());
    FillSandbox(dir);
    // InSandbox runs first so the "<ff>" replacement acts on the full path.
    QCOMPARE(IsExistingPath(WithRawBytes(InSandbox(text, dir))), exists);
}

void TestApp::namesStartingWithAColonAreFilesNotResources_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exists");
    QTest::newRow("a file") << ":a.jpg" << true;
    QTest::newRow("a missing file") << ":b.jpg" << false;
    QTest::newRow("a colon alone") << ":" << false;
    QTest::newRow("the resource root") << ":/" << false;
    QTest::newRow("a file in a folder") << ":pics/c.jpg" << true;
    QTest::newRow("a wildcard in a folder") << ":pics/*.jpg" << true;
    QTest::newRow("a wildcard matching nothing") << ":pics/*.png" << false;
}

// Qt's file classes read ":" at the start of a path as one of the program's own resources.
void TestApp::namesStartingWithAColonAreFilesNotResources() {
    QFETCH(QString, text);
    QFETCH(bool, exists);
    RawNameDir dir;
    QVERIFY(dir.isValid());
    // QDir::filePath would take these names for resources too.
    QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/:pics")));
    for (const char* name : {"/:a.jpg", "/:pics/c.jpg"}) {
        QFile file(dir.path() + QLatin1String(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The names are relative, so the sandbox becomes the current folder; it is restored before
    // QCOMPARE so a failing row cannot leave the current folder changed for later tests.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const bool found = IsExistingPath(text);
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(found, exists);
}

// The parent is the text before the last "/": "/a.jpg" gives "" because that separator is the
// first character, and "/p/q/" loses only its trailing separator.
void TestApp::parentFolderIsTextBeforeLastSeparator_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parent");
    QTest::newRow("file") << "/p/q/a.jpg"
                          << "/p/q";
    QTest::newRow("file at root") << "/a.jpg"
                                  << "";
    QTest::newRow("no separator") << "a.jpg"
                                  << "";
    QTest::newRow("relative") << "pics/a.jpg"
                              << "pics";
    QTest::newRow("trailing separator") << "/p/q/"
                                        << "/p/q";
}

void TestApp::parentFolderIsTextBeforeLastSeparator() {
    QFETCH(QString, text);
    QFETCH(QString, parent);
    QCOMPARE(ParentFolderOf(text), parent);
}

// The index is that of the first exact, case-sensitive match, and 0 when nothing matches, so a
// missing path and the first entry give the same answer; "/p/b.jpg" appears at 1 and 3 and gives
// 1, and "" matches the empty entry at 2.
void TestApp::imageIndexIsLowestExactMatch_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("index");
    const QStringList list{"/p/a.jpg", "/p/b.jpg", "", "/p/b.jpg"};
    QTest::newRow("exact") << list << "/p/b.jpg" << 1;
    QTest::newRow("first entry") << list << "/p/a.jpg" << 0;
    QTest::newRow("other letter case") << list << "/p/B.jpg" << 0;
    QTest::newRow("missing") << list << "/p/c.jpg" << 0;
    QTest::newRow("empty entry") << list << "" << 2;
    QTest::newRow("prefix only") << list << "/p/b" << 0;
    QTest::newRow("empty list") << QStringList{} << "/p/a.jpg" << 0;
}

void TestApp::imageIndexIsLowestExactMatch() {
    QFETCH(QStringList, paths);
    QFETCH(QString, path);
    QFETCH(int, index);
    QCOMPARE(FindImageIndex(paths, path), index);
}

// The listed images are those of plan.folder with the browser's extensions; a start path not among
// them, such as notes.txt or a wildcard, falls back to index 0. A folder lists its parent, and the
// sandbox root holds only top.jpg, because pics/ and empty/ are folders.
void TestApp::viewerStartShowsTheGivenImageOrTheFirst_data() {
    QTest::addColumn<QString>("commandText");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("index");
    QTest::newRow("image") << "<dir>/pics/b.png" << QStringList{"a.jpg", "b.png"} << 1;
    QTest::newRow("text file") << "<dir>/pics/notes.txt" << QStringList{"a.jpg", "b.png"} << 0;
    QTest::newRow("wildcard") << "<dir>/pics/b*" << QStringList{"a.jpg", "b.png"} << 0;
    QTest::newRow("folder lists its parent") << "<dir>/pics" << QStringList{"top.jpg"} << 0;
    QTest::newRow("empty folder's parent has one image")
        << "<dir>/empty" << QStringList{"top.jpg"} << 0;
}

void TestApp::viewerStartShowsTheGivenImageOrTheFirst() {
    QFETCH(QString, commandText);
    QFETCH(QStringList, listed);
    QFETCH(int, index);
    RawNameDir dir;
    QVERIFY(dir.isValid());
    FillSandbox(dir);

    const StartPlan plan = PlanStart(InSandbox(commandText, dir));
    QCOMPARE(plan.kind, StartKind::OpenViewer);
    const QStringList ImagePaths =
        GetImageList(NormalizedExtList(ExplorerExtensions), plan.folder, QStringLiteral("*.*"));
    QStringList expected;
    for (const QString& name : listed) {
        // The expected entries are plan.folder, "/" and the name, in the order the row lists them.
        expected.push_back(plan.folder + QLatin1Char('/') + name);
    }
    QCOMPARE(ImagePaths, expected);
    QCOMPARE(FindImageIndex(ImagePaths, plan.path), index);
}

// Rows give paths relative to the sandbox, which becomes the current folder. A path is early only
// when it names a file with a listed image extension whose content starts with the JPEG bytes:
// named.png qualifies, picture.png with PNG bytes and photo.txt with an unlisted name do not, and
// a FIFO, a folder, a missing file or a switch give an empty answer.
void TestApp::earlyPhotoIsAListedJpegTheViewerWillShow_data() {
    QTest::addColumn<QString>("commandText");  // relative to the sandbox, the current folder
    QTest::addColumn<bool>("early");
    QTest::newRow("JPEG") << "<dir>/early/photo.jpg" << true;
    QTest::newRow("relative name") << "early/photo.jpg" << true;
    QTest::newRow("name not UTF-8") << "<dir>/early/b<ff>.jpg" << true;
    QTest::newRow("relative name not UTF-8") << "early/b<ff>.jpg" << true;
    QTest::newRow("JPEG bytes under another listed name") << "<dir>/early/named.png" << true;
    QTest::newRow("PNG") << "<dir>/early/picture.png" << false;
    QTest::newRow("JPEG bytes, not a listed name") << "<dir>/early/photo.txt" << false;
    QTest::newRow("FIFO named .jpg") << "<dir>/early/fifo.jpg" << false;
    QTest::newRow("folder") << "<dir>/early" << false;
    QTest::newRow("missing file") << "<dir>/early/none.jpg" << false;
    QTest::newRow("association switch") << "/Associate" << false;
}

void TestApp::earlyPhotoIsAListedJpegTheViewerWillShow() {
    QFETCH(QString, commandText);
    QFETCH(bool, early);
    RawNameDir dir;
    QVERIFY(dir.isValid());
    QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("early")));
    const QByteArray jpegStart("\xFF\xD8\xFF\xE0", 4);
    const QByteArray pngStart("\x89PNG\r\n\x1A\n", 8);
    const QList<QPair<const char*, QByteArray>> files = {{"early/photo.jpg", jpegStart},
                                                         {"early/named.png", jpegStart},
                                                         {"early/picture.png", pngStart},
                                                         {"early/photo.txt", jpegStart}};
    // The header bytes are each file's only content.
    for (const auto& [name, bytes] : files) {
        QFile file(root.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // The FIFO is made with the system's mkfifo command, and the test requires it to exit with 0.
    QVERIFY(QProcess::execute(QStringLiteral("mkfifo"),
                              {root.filePath(QStringLiteral("early/fifo.jpg"))}) == 0);
    QVERIFY(WriteRaw(QFile::encodeName(root.filePath(QStringLiteral("early/"))) + "b\xff.jpg",
                     jpegStart));

    // Both answers are taken while the sandbox is current, since the relative rows resolve against
    // it; the current folder is restored before any comparison that could return early.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const QString text = WithRawBytes(InSandbox(commandText, dir));
    const QString photo = EarlyPhotoPath(text);
    const QString shown = ViewerStartPath(PlanStart(text));
    QVERIFY(QDir::setCurrent(previous));
    if (!early) {
        QCOMPARE(photo, QString());
        return;
    }
    // Absolute, and exactly the entry the viewer will be asked to show.
    QCOMPARE(photo, shown);
    QVERIFY(QFileInfo(photo).isAbsolute());
    // The photo must be found at its own index in its parent's listing, not at the fallback index
    // 0, which would name a different entry.
    const QStringList listed = GetImageList(NormalizedExtList(ExplorerExtensions),
                                            ParentFolderOf(photo), QStringLiteral("*.*"));
    QCOMPARE(listed.at(FindImageIndex(listed, photo)), photo);
}

}  // namespace lorvane

// QTEST_GUILESS_MAIN runs without a GUI application, since none of these tests creates a widget.
QTEST_GUILESS_MAIN(lorvane::TestApp)
#include "tst_app.moc"
