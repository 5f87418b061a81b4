/*
 * Tests how the program's image-type associations land on a freedesktop desktop, from the
 * line-by-line editing of mimeapps.list text in MimeAppsList up to ModAssoc working through
 * XdgAssociationRegistry and XdgAssociationNotifier. initTestCase points HOME and the XDG
 * variables at a temporary root once. Before each test, init wipes and rebuilds the config, data,
 * etc-xdg and home folders, writes a stub program, another viewer's desktop entry and the user's
 * mimeapps.list, then builds a fresh hive, registry, notifier and ModAssoc in that order, each
 * taking the one before by reference. Results are checked by reading the files back and by asking
 * xdg-mime as a user would. The executable also runs as a child process: runAssociationChild
 * switches to AssociateTypes when the first argument is the associate-types mode, so the
 * concurrency test can start two copies of itself against the same files.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "assoc/ImageTypeAssociations.h"
#include "assoc/ImageTypeTable.h"
#include "assoc/ModAssoc.h"
#include "platform/HiveFileRegistry.h"
#include "platform/MimeAppsList.h"
#include "platform/XdgAssociationNotifier.h"
#include "platform/XdgAssociationRegistry.h"
#include "platform/fakes/CountingAssociationNotifier.h"
#include "platform/fakes/FakeRegistry.h"
#include "platform/fakes/ScriptedPrompts.h"

namespace lorvane {

namespace {

// Desktop id the program's own entry is written under; xdg-mime answers and mimeapps.list lines
// are compared with it.
const QString kOurs = QStringLiteral("lorvane.desktop");
// The other viewer that init installs; kUserMimeApps makes it the image/jpeg default, so it is
// what the hive records as the former opener of .jpg.
const QString kOther = QStringLiteral("otherviewer.desktop");
// First argument that turns this executable into a child run; runAssociationChild compares
// arguments.value(1) with it.
const QString kAssociateTypesMode = QStringLiteral("--associate-types");

// What the user had before the program came: comments, other groups, odd spacing and entries
// of other programs, all of which must survive byte for byte.
const QByteArray kUserMimeApps =
    "# chosen by hand\n"
    "[Added Associations]\n"
    "text/plain=gedit.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "image/jpeg = otherviewer.desktop\n"
    "text/plain=gedit.desktop;vim.desktop;\n"
    "\n"
    "[Removed Associations]\n"
    "image/gif=gimp.desktop;\n";

// A file that cannot be opened reads as an empty array, so a missing file and an empty one look
// the same to the checks.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parent folders are made first, so paths under a freshly wiped root can be written; a short write
// counts as failure.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// xdg-mime passes by a default whose program is not an executable file.
bool writeProgram(const QString& folder) {
    // The script holds only a shebang line; ExeOwner is ORed into the existing permissions rather
    // than replacing them.
    const QString path = folder + QStringLiteral("/lorvane");
    return writeAll(path, "#!/bin/sh\n") &&
           QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
}

}  // namespace

// The desktop road: a desktop made of temporary freedesktop folders (never the user's own),
// checked with the desktop's own tools as a user would.
class DesktopAssocTest : public QObject {
    Q_OBJECT

private:
    // Valid only once initTestCase has created m_root; every path the environment names hangs off
    // it.
    QString root() const { return m_root->path(); }
    QString userMimeApps() const { return m_locations.userMimeApps(); }
    // The progId is the prefix plus the extension with its dot, e.g. ".png" gives "Lorvane.png",
    // the same pattern AssociateTypes builds for its own extensions.
    QString progIdOf(const QString& extension) const {
        return QStringLiteral("Lorvane") + extension;
    }
    // Runs the desktop's own query in this test's environment, as a user would type it.
    QString xdgDefault(const QString& mimeType) const {
        // xdg-mime inherits the environment set in initTestCase, so it reads the temporary folders
        // and not the user's.
        QProcess process;
        process.start(QStringLiteral("xdg-mime"),
                      {QStringLiteral("query"), QStringLiteral("default"), mimeType});
        // A hang yields a marker text that no desktop id can equal, so the comparison fails
        // showing a readable value.
        if (!process.waitForFinished(30000))
            return QStringLiteral("<xdg-mime did not finish>");
        // The trimmed output is the desktop id that the tests compare with kOurs and kOther.
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    QString hiveText(const QString& path, const QString& name) const {
        // Reads the fake hive directly under ClassesRoot; path is a key such as ".jpg", name a
        // value such as "OldAss", and an empty name reads the key's default value.
        return m_hive->hive().queryValue(RegRoot::ClassesRoot, path, name).text();
    }
    // Another program takes the type, as a file manager's "open with, always" writes it.
    void otherProgramTakes(const QString& mimeType) {
        QByteArray text = readAll(userMimeApps());
        const QByteArray ours = mimeType.toUtf8() + "=lorvane.desktop;";
        // Checked before replacing, so a change in how our line is written fails here instead of
        // silently replacing nothing.
        QVERIFY(text.contains(ours));
        // Every occurrence of the exact "type=lorvane.desktop;" text is swapped for the other
        // viewer.
        text.replace(ours, mimeType.toUtf8() + "=otherviewer.desktop;");
        QVERIFY(writeAll(userMimeApps(), text));
    }

    // Held by pointer so initTestCase can create it after the xdg-mime check; it lives for the
    // whole test case.
    std::unique_ptr<QTemporaryDir> m_root;
    // Re-read in init after the folders are rebuilt.
    XdgLocations m_locations;
    QString m_programFolder;
    // Declared in dependency order, so they are destroyed in reverse: m_assoc first, then
    // notifier, registry and last the hive they refer to.
    std::unique_ptr<FakeRegistry> m_hive;
    std::unique_ptr<XdgAssociationRegistry> m_registry;
    std::unique_ptr<XdgAssociationNotifier> m_notifier;
    std::unique_ptr<ModAssoc> m_assoc;
    // Records every message shown and gives scripted answers; init resets it, so message counts
    // start at zero in each test.
    ScriptedPrompts m_prompts;

private Q_SLOTS:
    void initTestCase();
    void init();

    void mimeAppsListEditsOneEntry_data();
    void mimeAppsListEditsOneEntry();
    void mimeAppsListReadsDefaults_data();
    void mimeAppsListReadsDefaults();
    void mimeAppsListNeverWritesABrokenEntry_data();
    void mimeAppsListNeverWritesABrokenEntry();

    void desktopRoad();
    void desktopEntryOpensTheProgram();
    void desktopEntryFollowsAProgramThatMoved();
    void desktopEntryListsTypesOpenedButNotTaken();
    void unusableMimeAppsListChangesNothing_data();
    void unusableMimeAppsListChangesNothing();
    void desktopSpecificDefaultsComeFirst();
    void formerDefaultComesBackAsTheUserWroteIt_data();
    void formerDefaultComesBackAsTheUserWroteIt();
    void tamperedFormerDefaultIsNotWritten();
    void concurrentAssociationRunsLoseNoLine();
};

void DesktopAssocTest::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        QSKIP("xdg-mime (xdg-utils) is not installed");
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Set before anything reads them; the system's MIME database is the only thing shared with
    // the machine, through a link, so no system application or default takes part.
    qputenv("HOME", QFile::encodeName(root() + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root() + QStringLiteral("/config")));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root() + QStringLiteral("/etc-xdg")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root() + QStringLiteral("/data")));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(root() + QStringLiteral("/share")));
    // xdg-mime chooses its desktop-specific lookup from variables like these, so clearing them
    // keeps it on the generic mimeapps.list; desktopSpecificDefaultsComeFirst sets a desktop
    // explicitly instead.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "GNOME_DESKTOP_SESSION_ID", "XDG_MENU_PREFIX", "DISPLAY"})
        qunsetenv(name);
    // share must exist before the MIME link is made inside it; init never wipes it, so the link
    // survives every test.
    QVERIFY(QDir().mkpath(root() + QStringLiteral("/share")));
    QVERIFY(QFile::link(QStringLiteral("/usr/share/mime"), root() + QStringLiteral("/share/mime")));
}

void DesktopAssocTest::init() {
    // removeRecursively also returns true when the folder is already gone, so this works on the
    // first test as well.
    for (const char* folder : {"/config", "/data", "/etc-xdg", "/home"}) {
        QDir dir(root() + QLatin1String(folder));
        QVERIFY(dir.removeRecursively());
        QVERIFY(dir.mkpath(QStringLiteral(".")));
    }
    // The comparison proves the locations follow XDG_CONFIG_HOME as set in initTestCase.
    m_locations = XdgLocations::fromEnvironment();
    QCOMPARE(m_locations.configHome, root() + QStringLiteral("/config"));

    // The folder handed to ModAssoc as its AssocEnvironment; desktop entries are expected to run
    // folder + "/lorvane".
    m_programFolder = root() + QStringLiteral("/home/lorvane-1.0");
    QVERIFY(writeProgram(m_programFolder));
    // With its entry installed, otherviewer counts as an installed opener of PNG and JPEG images.
    QVERIFY(writeAll(m_locations.userApplications() + QLatin1Char('/') + kOther,
                     "[Desktop Entry]\nType=Application\nName=Other viewer\nExec=true %f\n"
                     "MimeType=image/png;image/jpeg;\n"));
    // Restored before every test, since several of them rewrite it.
    QVERIFY(writeAll(userMimeApps(), kUserMimeApps));

    // A fresh hive per test, so writeCount and the OldAss values start empty.
    m_hive = std::make_unique<FakeRegistry>();
    // The icon path given here is what desktopEntryOpensTheProgram finds on the Icon line,
    // whichever program folder ModAssoc gets.
    m_registry = std::make_unique<XdgAssociationRegistry>(
        *m_hive, m_locations, m_programFolder + QStringLiteral("/icons/icon.svg"));
    m_notifier = std::make_unique<XdgAssociationNotifier>(m_locations);
    m_assoc =
        std::make_unique<ModAssoc>(*m_registry, *m_notifier, AssocEnvironment{m_programFolder});
    m_prompts = ScriptedPrompts();
}

void DesktopAssocTest::mimeAppsListEditsOneEntry_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("desktopId");
    QTest::addColumn<QByteArray>("expected");

    // The new line goes after the group's last entry and before the blank line ahead of the next
    // group; the spaced "image/jpeg = otherviewer.desktop" is left exactly as written.
    QTest::newRow("new entry after the group's last entry")
        << kUserMimeApps << kOurs
        << QByteArray(
               "# chosen by hand\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
               "[Default Applications]\nimage/jpeg = otherviewer.desktop\n"
               "text/plain=gedit.desktop;vim.desktop;\nimage/png=lorvane.desktop;\n\n"
               "[Removed Associations]\nimage/gif=gimp.desktop;\n");
    QTest::newRow("entry with odd spacing replaced, rest kept")
        << QByteArray("[Default Applications]\n  image/png  =  a.desktop;b.desktop\nx/y=z;\n")
        << kOurs << QByteArray("[Default Applications]\nimage/png=lorvane.desktop;\nx/y=z;\n");
    // An empty id removes every image/png line in the group, here both the "a" and the "b" one.
    QTest::newRow("empty id removes the entry and its duplicates")
        << QByteArray("[Default Applications]\nimage/png=a;\nx/y=z;\nimage/png=b;\n") << QString()
        << QByteArray("[Default Applications]\nx/y=z;\n");
    // With no Default Applications group, one is appended after a blank line.
    QTest::newRow("other groups' entries are not defaults")
        << QByteArray("[Added Associations]\nimage/png=a;\n") << kOurs
        << QByteArray(
               "[Added Associations]\nimage/png=a;\n\n[Default Applications]\n"
               "image/png=lorvane.desktop;\n");
    QTest::newRow("empty file") << QByteArray() << kOurs
                                << QByteArray(
                                       "[Default Applications]\nimage/png=lorvane.desktop;\n");
    // The new line is joined with a line end before it and none after, keeping the file's own
    // ending.
    QTest::newRow("no line end at the end")
        << QByteArray("[Default Applications]\nx/y=z;") << kOurs
        << QByteArray("[Default Applications]\nx/y=z;\nimage/png=lorvane.desktop;");
    QTest::newRow("CRLF line kept as CRLF")
        << QByteArray("[Default Applications]\r\nimage/png=a;\r\n# note\r\n") << kOurs
        << QByteArray("[Default Applications]\r\nimage/png=lorvane.desktop;\r\n# note\r\n");
    // Keys are matched whole: image/png2 and the commented "#image/png" are other keys, so the new
    // entry goes after image/png2 and the comment stays after it.
    QTest::newRow("similar keys are other keys")
        << QByteArray("[Default Applications]\nimage/png2=a;\n#image/png=b;\n") << kOurs
        << QByteArray(
               "[Default Applications]\nimage/png2=a;\nimage/png=lorvane.desktop;\n"
               "#image/png=b;\n");
    QTest::newRow("removing what is not there changes nothing")
        << kUserMimeApps << QString() << kUserMimeApps;
}

void DesktopAssocTest::mimeAppsListEditsOneEntry() {
    QFETCH(QByteArray, text);
    QFETCH(QString, desktopId);
    QFETCH(QByteArray, expected);
    const QByteArray changed =
        MimeAppsList::withDefault(text, QStringLiteral("image/png"), desktopId);
    QCOMPARE(changed, expected);
    // Round trip: besides the exact text, defaultsFor must read back one id, or none after a
    // removal.
    const QStringList expectedIds = desktopId.isEmpty() ? QStringList() : QStringList{desktopId};
    QCOMPARE(MimeAppsList::defaultsFor(changed, QStringLiteral("image/png")), expectedIds);
}

void DesktopAssocTest::mimeAppsListReadsDefaults_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");
    // Empty items between separators, as in "a;b;;", are dropped.
    QTest::newRow("list in order") << QByteArray("[Default Applications]\nimage/png=a;b;;\n")
                                   << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // Blanks around the group name, the key, the equals sign and each id are trimmed.
    QTest::newRow("spacing") << QByteArray(" [Default Applications] \n image/png = a ; b\n")
                             << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("not in the default group")
        << QByteArray("[Added Associations]\nimage/png=a;\n") << QStringList();
    QTest::newRow("comment") << QByteArray("[Default Applications]\n#image/png=a;\n")
                             << QStringList();
}

void DesktopAssocTest::mimeAppsListReadsDefaults() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QCOMPARE(MimeAppsList::defaultsFor(text, QStringLiteral("image/png")), expected);
}

void DesktopAssocTest::mimeAppsListNeverWritesABrokenEntry_data() {
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("desktopId");
    // A former opener comes back from the hive, which any program of the user can write.
    QTest::newRow("id with a line break")
        << "image/png"
        << "a.desktop\n[Default Applications]\nimage/gif=evil.desktop";
    // Each row would add lines, groups or list items of its own if written; the expected result is
    // the input unchanged, so withDefault refuses rather than cleaning the value.
    QTest::newRow("id with a carriage return") << "image/png"
                                               << "a\r.desktop";
    QTest::newRow("id with a list separator") << "image/png"
                                              << "a.desktop;b.desktop";
    QTest::newRow("id with blanks around it") << "image/png"
                                              << " a.desktop";
    QTest::newRow("type with an equals sign") << "image/png=x"
                                              << "a.desktop";
    QTest::newRow("type that opens a group") << "[Default Applications]"
                                             << "a.desktop";
    QTest::newRow("type that is a comment") << "#image/png"
                                            << "a.desktop";
    // An empty id would mean removal, yet the broken type alone is enough for the text to stay as
    // it was.
    QTest::newRow("type with a line break") << "image/png\nx/y"
                                            << "";
    QTest::newRow("empty type") << ""
                                << "a.desktop";
}

void DesktopAssocTest::mimeAppsListNeverWritesABrokenEntry() {
    QFETCH(QString, mimeType);
    QFETCH(QString, desktopId);
    // Refusal shows as kUserMimeApps coming back byte for byte.
    QCOMPARE(MimeAppsList::withDefault(kUserMimeApps, mimeType, desktopId), kUserMimeApps);
}

void DesktopAssocTest::desktopRoad() {
    // First start: every type silently ours, the former openers kept.
    AssociateImageTypes(*m_assoc, m_prompts);
    QVERIFY(m_prompts.messages().isEmpty());
    // Each table row is checked through its MIME type with xdg-mime and through IsAssociated.
    for (const ImageTypeRow& type : ImageTypeTable()) {
        const QString mimeType = m_registry->mimeTypeOf(type.extension);
        QVERIFY2(xdgDefault(mimeType) == kOurs, qPrintable(mimeType));
        QVERIFY(m_assoc->IsAssociated(type.extension, type.progId));
    }
    // An extension the MIME database lacks gets a type of the program's own, image/x-lorvane-tla
    // for ".tla".
    QCOMPARE(m_registry->mimeTypeOf(QStringLiteral(".tla")), QStringLiteral("image/x-lorvane-tla"));
    // .jpg had otherviewer as default in kUserMimeApps, so it is recorded as the former opener;
    // .png had none, so its OldAss is empty.
    QCOMPARE(hiveText(QStringLiteral(".jpg"), QStringLiteral("OldAss")), kOther);
    QCOMPARE(hiveText(QStringLiteral(".png"), QStringLiteral("OldAss")), QString());
    // The user's other lines are untouched.
    const QByteArray text = readAll(userMimeApps());
    // The jpeg line is rewritten in place in canonical form; only start and end are compared
    // because the middle gains one line for each other type in the table.
    QVERIFY(
        text.startsWith("# chosen by hand\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                        "[Default Applications]\nimage/jpeg=lorvane.desktop;\n"
                        "text/plain=gedit.desktop;vim.desktop;\n"));
    QVERIFY(text.endsWith("\n\n[Removed Associations]\nimage/gif=gimp.desktop;\n"));
    // The type of our own made it into the user's MIME database.
    QVERIFY(readAll(m_locations.userMimeFolder() + QStringLiteral("/globs"))
                .contains("image/x-lorvane-tla:*.tla"));

    // A second start changes nothing.
    const QByteArray afterFirst = readAll(userMimeApps());
    // An unchanged write count shows the second run writes nothing to the hive.
    const int writes = m_hive->writeCount();
    AssociateImageTypes(*m_assoc, m_prompts);
    QVERIFY(m_prompts.messages().isEmpty());
    QCOMPARE(m_hive->writeCount(), writes);
    QCOMPARE(readAll(userMimeApps()), afterFirst);

    // Another program takes PNG images; the next start asks, and No leaves them to it.
    otherProgramTakes(QStringLiteral("image/png"));
    QCOMPARE(xdgDefault(QStringLiteral("image/png")), kOther);
    // The scripted answer is consumed by the next prompt.
    m_prompts.scriptMessageAnswer(MessageResult::No);
    AssociateImageTypes(*m_assoc, m_prompts);
    QCOMPARE(m_prompts.messages().size(), 1);
    // The prompt ends with its question and then the type that was lost, png.
    QVERIFY(m_prompts.messages().first().text.endsWith(QStringLiteral("?\r\n png ")));
    QCOMPARE(xdgDefault(QStringLiteral("image/png")), kOther);

    // Yes takes them back and keeps the other program as the former opener.
    m_prompts.scriptMessageAnswer(MessageResult::Yes);
    // Message count is cumulative: one from the No run, one from this one.
    AssociateImageTypes(*m_assoc, m_prompts);
    QCOMPARE(m_prompts.messages().size(), 2);
    QCOMPARE(xdgDefault(QStringLiteral("image/png")), kOurs);
    // The line the other program wrote becomes the new former opener of .png.
    QCOMPARE(hiveText(QStringLiteral(".png"), QStringLiteral("OldAss")), kOther);

    // /DeAssociate gives every type back to what it had before.
    DeassociateImageTypes(*m_assoc);
    QCOMPARE(xdgDefault(QStringLiteral("image/png")), kOther);
    QCOMPARE(xdgDefault(QStringLiteral("image/jpeg")), kOther);
    // image/gif had no default before: the user's file gets none back, and the desktop picks
    // among the programs that can open it.
    QCOMPARE(readAll(userMimeApps()),
             QByteArray("# chosen by hand\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                        "[Default Applications]\nimage/jpeg=otherviewer.desktop;\n"
                        "text/plain=gedit.desktop;vim.desktop;\nimage/png=otherviewer.desktop;\n\n"
                        "[Removed Associations]\nimage/gif=gimp.desktop;\n"));
    for (const ImageTypeRow& type : ImageTypeTable())
        QVERIFY(!m_assoc->IsAssociated(type.extension, type.progId));
}

void DesktopAssocTest::desktopEntryOpensTheProgram() {
    // Blanks, "$" and "%" in the program folder are what the Exec quoting is for.
    const QString folder = root() + QStringLiteral("/home/Pro gram $HOME 100%");
    // The program must exist and be executable in that folder too.
    QVERIFY(writeProgram(folder));
    ModAssoc assoc(*m_registry, *m_notifier, AssocEnvironment{folder});
    AssociateImageTypes(assoc, m_prompts);
    const QString entryPath = m_locations.userApplications() + QLatin1Char('/') + kOurs;
    const QByteArray entry = readAll(entryPath);
    // In the file the path sits in double quotes with "$" escaped as a doubled backslash before it
    // and "%" doubled, as the Desktop Entry rules for quoted Exec arguments require; blanks need
    // only the quotes.
    QVERIFY2(entry.contains("\nExec=\"" + root().toUtf8() +
                            "/home/Pro gram \\\\$HOME 100%%/lorvane\" %f\n"),
             entry.constData());
    // The icon comes from m_registry, built in init with m_programFolder, not from the folder
    // ModAssoc got.
    QVERIFY(entry.contains("\nIcon=" + m_programFolder.toUtf8() + "/icons/icon.svg\n"));
    // Expected MimeType list: table order with each type only at its first occurrence, since
    // extensions may share a type.
    QStringList expectedTypes;
    for (const ImageTypeRow& type : ImageTypeTable()) {
        const QString mimeType = m_registry->mimeTypeOf(type.extension);
        if (!expectedTypes.contains(mimeType))
            expectedTypes.append(mimeType);
    }
    QVERIFY(entry.contains("\nMimeType=" + expectedTypes.join(QLatin1Char(';')).toUtf8() + ";\n"));

    // Skipping here comes after the checks above have already run.
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        QSKIP("desktop-file-validate (desktop-file-utils) is not installed");
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entryPath});
    QVERIFY(validate.waitForFinished(30000));
    const QByteArray complaints =
        validate.readAllStandardOutput() + validate.readAllStandardError();
    // Both a zero exit and the absence of "error" in either output are required; warnings pass.
    QVERIFY2(validate.exitCode() == 0 && !complaints.contains("error"), complaints.constData());
}

// The desktop offers the program for the types it opens without taking over (today's photo
// types): the entry lists them after the associated ones, and no default is written for them.
void DesktopAssocTest::desktopEntryListsTypesOpenedButNotTaken() {
    const QStringList opened{QStringLiteral("image/heic"), QStringLiteral("image/avif")};
    // The extra list gives types that are opened but never taken as default.
    XdgAssociationRegistry registry(*m_hive, m_locations,
                                    m_programFolder + QStringLiteral("/icons/icon.svg"), opened);
    ModAssoc assoc(registry, *m_notifier, AssocEnvironment{m_programFolder});
    AssociateImageTypes(assoc, m_prompts);
    const QByteArray entry = readAll(m_locations.userApplications() + QLatin1Char('/') + kOurs);
    const qsizetype at = entry.indexOf("\nMimeType=");
    QVERIFY(at >= 0);
    // at + 10 skips the ten characters of "\nMimeType=", and the slice ends at the next line end;
    // the trailing ";" leaves an empty last item, which contains() ignores.
    const QList<QByteArray> types =
        entry.mid(at + 10, entry.indexOf('\n', at + 1) - at - 10).split(';');
    QVERIFY(types.contains("image/png"));
    QVERIFY(types.contains("image/heic"));
    QVERIFY(types.contains("image/avif"));
    // Associated types come before the merely opened ones in the list.
    QVERIFY(types.indexOf("image/png") < types.indexOf("image/heic"));
    const QByteArray defaults = readAll(userMimeApps());
    QVERIFY(defaults.contains("image/png=" + kOurs.toUtf8()));
    QVERIFY(!defaults.contains("image/heic"));
    QVERIFY(!defaults.contains("image/avif"));
    // Listed once, however often the entry is written again.
    AssociateImageTypes(assoc, m_prompts);
    // Writing the entry a second time must not add image/heic again.
    QCOMPARE(readAll(m_locations.userApplications() + QLatin1Char('/') + kOurs).count("image/heic"),
             1);
}

void DesktopAssocTest::desktopEntryFollowsAProgramThatMoved() {
    AssociateImageTypes(*m_assoc, m_prompts);
    const QString entryPath = m_locations.userApplications() + QLatin1Char('/') + kOurs;
    const QByteArray before = readAll(entryPath);
    // Before the move, Exec points at the program folder from init.
    QVERIFY2(before.contains("\nExec=\"" + m_programFolder.toUtf8() + "/lorvane\" %f\n"),
             before.constData());

    // The next start comes from an installed copy: its types are already ours, so only the
    // registration of its command runs.
    const QString installed = root() + QStringLiteral("/usr/lib/lorvane");
    QVERIFY(writeProgram(installed));
    // Shares m_registry and its hive with m_assoc, so the types already count as ours.
    ModAssoc moved(*m_registry, *m_notifier, AssocEnvironment{installed});
    AssociateImageTypes(moved, m_prompts);
    const QByteArray after = readAll(entryPath);
    QVERIFY2(after.contains("\nExec=\"" + installed.toUtf8() + "/lorvane\" %f\n"),
             after.constData());
    // The types it opens stay as they were.
    const auto mimeLine = [](const QByteArray& entry) {
        // The whole "\nMimeType=" line up to the next line end is taken, so any change in order or
        // content shows.
        const qsizetype at = entry.indexOf("\nMimeType=");
        return entry.mid(at, entry.indexOf('\n', at + 1) - at);
    };
    QCOMPARE(mimeLine(after), mimeLine(before));
}

void DesktopAssocTest::unusableMimeAppsListChangesNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("unreadable (a folder in its place)") << QStringLiteral("folder");
    QTest::newRow("a FIFO in its place, never waited on") << QStringLiteral("fifo");
    QTest::newRow("read-only file") << QStringLiteral("read-only");
}

void DesktopAssocTest::unusableMimeAppsListChangesNothing() {
    QFETCH(QString, kind);
    // True for the folder and FIFO cases, whose content is never read back: opening a FIFO for
    // reading with no writer would block.
    const bool asFolder = kind != QStringLiteral("read-only");
    if (kind == QStringLiteral("folder")) {
        // The regular file has to go before a folder or FIFO can take its name.
        QVERIFY(QFile::remove(userMimeApps()));
        QVERIFY(QDir().mkpath(userMimeApps()));
    } else if (kind == QStringLiteral("fifo")) {
        QVERIFY(QFile::remove(userMimeApps()));
        QVERIFY(::mkfifo(QFile::encodeName(userMimeApps()).constData(), 0600) == 0);
    } else {
        // Only read bits are set, so the owner can no longer write it.
        QVERIFY(QFile::setPermissions(userMimeApps(), QFile::ReadOwner | QFile::ReadGroup));
    }
    AssociateImageTypes(*m_assoc, m_prompts);
    QVERIFY(m_prompts.messages().isEmpty());
    for (const ImageTypeRow& type : ImageTypeTable()) {
        // No extension key at all in ClassesRoot, for every extension in the table.
        QCOMPARE(m_hive->hive().checkKey(RegRoot::ClassesRoot, type.extension),
                 RegError::FileNotFound);
        // The type's own keys are still registered: they do not depend on the desktop.
        QCOMPARE(hiveText(type.progId, QString()), type.description);
    }
    if (!asFolder) {
        // Read-only: the user's text and the jpeg default are exactly as before.
        QCOMPARE(readAll(userMimeApps()), kUserMimeApps);
        QCOMPARE(xdgDefault(QStringLiteral("image/jpeg")), kOther);
    }
}

void DesktopAssocTest::desktopSpecificDefaultsComeFirst() {
    // Installed, so third.desktop can be chosen; missing.desktop has no entry.
    QVERIFY(writeAll(m_locations.userApplications() + QStringLiteral("/third.desktop"),
                     "[Desktop Entry]\nType=Application\nName=Third\nExec=third %f\n"));
    QVERIFY(writeAll(root() + QStringLiteral("/config/xfce-mimeapps.list"),
                     "[Default Applications]\nimage/jpeg=missing.desktop;third.desktop;\n"));
    XdgLocations locations = m_locations;
    // Empty icon path; both registries read the same hive and folders, and differ only in the
    // desktops list.
    const XdgAssociationRegistry plain(*m_hive, locations, QString());
    locations.desktops = QStringList{QStringLiteral("xfce")};
    const XdgAssociationRegistry xfce(*m_hive, locations, QString());
    // Reads the default value of .jpg through the Registry interface; empty when the key cannot be
    // opened.
    auto jpegDefault = [](const Registry& registry) {
        const RegOpenResult opened =
            registry.openKey(RegRoot::ClassesRoot, QStringLiteral(".jpg"), RegAccess::Read);
        return opened.ok() ? registry.queryValue(opened.key, QString()).text() : QString();
    };
    // Without a desktop only the user's mimeapps.list counts, where otherviewer is the jpeg
    // default.
    QCOMPARE(jpegDefault(plain), kOther);
    // The desktop's own file comes first, and a listed entry that is not installed is passed by.
    QCOMPARE(jpegDefault(xfce), QStringLiteral("third.desktop"));
}

void DesktopAssocTest::formerDefaultComesBackAsTheUserWroteIt_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("an opener that is not installed")
        << QByteArray("image/png=notinstalled.desktop;");
    QTest::newRow("a list, the first not installed")
        << QByteArray("image/png=notinstalled.desktop;otherviewer.desktop;");
    QTest::newRow("a list of installed openers")
        << QByteArray("image/png=otherviewer.desktop;third.desktop;");
}

void DesktopAssocTest::formerDefaultComesBackAsTheUserWroteIt() {
    QFETCH(QByteArray, line);
    // Installed so that the last row's list holds two installed openers.
    QVERIFY(writeAll(m_locations.userApplications() + QStringLiteral("/third.desktop"),
                     "[Desktop Entry]\nType=Application\nName=Third\nExec=third %f\n"));
    // A second type follows the image/png line, so the rewrite must leave neighbouring lines
    // alone.
    const QByteArray text = "[Default Applications]\n" + line + "\nx/y=z.desktop;\n";
    QVERIFY(writeAll(userMimeApps(), text));

    AssociateImageTypes(*m_assoc, m_prompts);
    QVERIFY(m_prompts.messages().isEmpty());
    // Association happens silently despite any former opener.
    QCOMPARE(xdgDefault(QStringLiteral("image/png")), kOurs);
    DeassociateImageTypes(*m_assoc);

    // After giving back, the file is byte-identical to what the user wrote, a non-installed opener
    // and the list order included.
    QCOMPARE(readAll(userMimeApps()), text);
}

void DesktopAssocTest::tamperedFormerDefaultIsNotWritten() {
    AssociateImageTypes(*m_assoc, m_prompts);
    // Any program of the user can write the hive; a former opener that is no list of desktop ids
    // must not slip lines of its own into the user's file.
    QCOMPARE(
        m_hive->hive().setValue(
            RegRoot::ClassesRoot, QStringLiteral(".png"), QStringLiteral("OldAss"), RegType::Sz,
            regStringData(
                QStringLiteral("a.desktop\n[Default Applications]\nimage/gif=evil.desktop"))),
        RegError::Success);
    DeassociateImageTypes(*m_assoc);
    // The tampered value is dropped: no image/png line comes back at all, jpeg returns to
    // otherviewer, and nothing from the value appears.
    QCOMPARE(readAll(userMimeApps()),
             QByteArray("# chosen by hand\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                        "[Default Applications]\nimage/jpeg=otherviewer.desktop;\n"
                        "text/plain=gedit.desktop;vim.desktop;\n\n"
                        "[Removed Associations]\nimage/gif=gimp.desktop;\n"));
}

void DesktopAssocTest::concurrentAssociationRunsLoseNoLine() {
    // Two sessions of one user: the same files, each copy with its own single-instance lock.
    const QString hivePath = root() + QStringLiteral("/config/lorvane/registry.reg");
    // Extensions per child, e.g. ".testa0" to ".testa59".
    constexpr int kCount = 60;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const char* prefix : {"testa", "testb"}) {
        auto run = std::make_unique<QProcess>();
        // The children's output goes straight to this test's log.
        run->setProcessChannelMode(QProcess::ForwardedChannels);
        // The test executable itself, in child mode; it inherits the environment from initTestCase
        // and so works on the same temporary files.
        run->start(QCoreApplication::applicationFilePath(),
                   {kAssociateTypesMode, hivePath, m_programFolder, QLatin1String(prefix),
                    QString::number(kCount)});
        runs.push_back(std::move(run));
    }
    for (auto& run : runs) {
        QVERIFY(run->waitForFinished(240000));
        QCOMPARE(run->exitStatus(), QProcess::NormalExit);
        // The exit code is the child's failure count, so zero means IsAssociated held after every
        // association.
        QCOMPARE(run->exitCode(), 0);
    }

    const QByteArray text = readAll(userMimeApps());
    const QByteArray entry = readAll(m_locations.userApplications() + QLatin1Char('/') + kOurs);
    const QByteArray package =
        readAll(m_locations.userMimeFolder() + QStringLiteral("/packages/lorvane.xml"));
    for (const char* prefix : {"testa", "testb"}) {
        for (int i = 0; i < kCount; ++i) {
            const QString extension = QStringLiteral(".%1%2").arg(QLatin1String(prefix)).arg(i);
            const QByteArray mimeType = XdgAssociationRegistry::ownMimeType(extension).toUtf8();
            // Each child's line must be present with line ends on both sides; a run overwriting
            // the other's file would lose some.
            QVERIFY2(text.contains('\n' + mimeType + "=lorvane.desktop;\n"), mimeType.constData());
            QVERIFY2(entry.contains(mimeType + ';'), mimeType.constData());
            // Each extension also needs its glob in the shared MIME package file.
            QVERIFY2(package.contains("<glob pattern=\"*" + extension.toUtf8() + "\"/>"),
                     mimeType.constData());
        }
    }
    // The user's own lines, every one of them.
    for (const QByteArray& line : kUserMimeApps.split('\n')) {
        // The image/jpeg line is left out; the empty pieces that split gives for blank lines
        // always match.
        if (!line.startsWith("image/jpeg"))
            QVERIFY2(text.contains(line), line.constData());
    }
}

int AssociateTypes(const QStringList& arguments) {
    // Missing arguments read as empty strings, and an empty count converts to zero, so nothing is
    // associated.
    const QString hivePath = arguments.value(2);
    const QString programFolder = arguments.value(3);
    const QString prefix = arguments.value(4);
    const int count = arguments.value(5).toInt();
    // A hive file on disk rather than the fake, so the two processes share it.
    HiveFileRegistry hive(hivePath);
    XdgAssociationRegistry registry(hive, XdgLocations::fromEnvironment(), QString());
    // A counting notifier stands in for the desktop one in child runs.
    CountingAssociationNotifier notifier;
    ModAssoc assoc(registry, notifier, AssocEnvironment{programFolder});
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const QString extension = QStringLiteral(".%1%2").arg(prefix).arg(i);
        const QString progId = QStringLiteral("Lorvane") + extension;
        // The progId is registered before its extension is associated, then the association is
        // checked.
        assoc.RegisterImageType(progId, QStringLiteral("Test image"), QStringLiteral("open"), {});
        assoc.AssociateExtension(extension, progId);
        if (!assoc.IsAssociated(extension, progId))
            ++failures;
    }
    // Returned as the process exit code.
    return failures;
}

}  // namespace lorvane

QObject* newDesktopAssocTest() {
    // The caller owns the suite; main holds it in a unique_ptr.
    return new lorvane::DesktopAssocTest;
}

// Child-process mode: one of two association runs at once. Associates count extensions of its
// own (prefix0, prefix1, …) with the real files the test's environment names.
int runAssociationChild(const QStringList& arguments) {
    // -1 tells main to run the test suites instead.
    if (arguments.value(1) != lorvane::kAssociateTypesMode)
        return -1;
    // Never negative, so main returns it as the exit code.
    return lorvane::AssociateTypes(arguments);
}

#include "tst_assoc_desktop.moc"
