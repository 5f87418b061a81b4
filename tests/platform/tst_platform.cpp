/*
 * Tests the registry layer in three layers: the `.reg` text format alone
 * (`RegistryHive::fromRegFile` and `toRegFile`), the behaviour shared by the in-memory
 * `FakeRegistry` and the file-backed `HiveFileRegistry`, and rules only the file backend has.
 * Shared cases get a `backend` column from `addBackends`, and `makeSubject` hands each case a
 * `Subject` holding the registry, a way to take its write rights away and a way to read what it
 * stores. Each test gets a fresh temporary folder from `init`, and `hivePath` points into it.
 * `main` can also start this binary as a child writer, so `concurrentProcessesLoseNothing` can
 * race several processes on one hive file.
 */
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <memory>

#include "platform/HiveFileRegistry.h"
#include "platform/Registry.h"
#include "platform/RegistryHive.h"
#include "platform/fakes/FakeRegistry.h"

namespace lorvane {

namespace {

// `regFile` puts this header before every body. The "no header" and "old REGEDIT4 header" rows
// show that text without it is refused.
const QByteArray kHeader = "Windows Registry Editor Version 5.00\n\n";
// Used as `argv[1]` when this binary starts itself as a child writer; `main` compares it to choose
// `writeValues` over the test run.
const QString kChildMode = QStringLiteral("--write-values");

// Builds a complete `.reg` text from the lines after the header, so test rows only spell out keys
// and values.
QByteArray regFile(const QByteArray& body) {
    return kHeader + body;
}

// Returns an empty array when the file cannot be opened, so a missing hive compares like an empty
// one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "[HKEY_LOCAL_MACHINE\\k\\k…]", depth names of the given length.
QByteArray deepKey(int depth, int nameLength) {
    QByteArray line = "[HKEY_LOCAL_MACHINE";
    // Example: `deepKey(2, 3)` gives `[HKEY_LOCAL_MACHINE\kkk\kkk]`, a key two levels below the
    // root.
    for (int i = 0; i < depth; ++i) {
        line += '\\' + QByteArray(nameLength, 'k');
    }
    return line + ']';
}

// Fails if the file cannot be opened or if fewer bytes are written than given, so a short write
// shows up as a failed `QVERIFY`.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Hive file rights: readable by all. `kReadWrite` adds only the owner's write bit.
const QFile::Permissions kReadOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
const QFile::Permissions kReadWrite = kReadOnly | QFile::WriteOwner;
// Folders also need the execute bits to be entered, so the folder sets carry them.
// `kFolderReadWrite` restores the owner's write bit.
const QFile::Permissions kFolderReadOnly =
    kReadOnly | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
const QFile::Permissions kFolderReadWrite = kFolderReadOnly | QFile::WriteOwner;

// One registry under test, fake or file, with the means to take write rights away and to look at
// what it stores.
struct Subject {
    // Owns the registry under test. The lambdas below keep a raw pointer to it or its path, so
    // they must not be called after this is gone.
    std::unique_ptr<Registry> registry;
    // `true` takes write rights away and `false` gives them back. For the file backend this
    // changes only the hive file's permissions, not its folder.
    std::function<void(bool)> setReadOnly;
    // Returns the stored hive as `.reg` text. The fake backend serialises its in-memory hive; the
    // file backend reads the file back.
    std::function<QByteArray()> storedText;
};

// `"fake"` selects the in-memory registry; any other backend name selects a `HiveFileRegistry` on
// `hivePath`. The file backend does not need the file to exist yet.
Subject makeSubject(const QString& backend, const QString& hivePath) {
    Subject subject;
    if (backend == QStringLiteral("fake")) {
        subject.registry = std::make_unique<FakeRegistry>();
        // The cast matches the type just constructed on the line above. The pointer stays valid as
        // long as `subject.registry` owns the object.
        auto* raw = static_cast<FakeRegistry*>(subject.registry.get());
        subject.setReadOnly = [raw](bool on) { raw->setReadOnly(on); };
        subject.storedText = [raw] { return raw->hive().toRegFile(); };
    } else {
        subject.registry = std::make_unique<HiveFileRegistry>(hivePath);
        subject.setReadOnly = [hivePath](bool on) {
            QFile::setPermissions(hivePath, on ? kReadOnly : kReadWrite);
        };
        subject.storedText = [hivePath] { return readAll(hivePath); };
    }
    return subject;
}

// On failure this only warns and still returns `created.key`, so the test goes on, and later calls
// on that key report their own errors.
RegKey mustCreate(Registry& registry, RegRoot root, const QString& path) {
    const RegOpenResult created = registry.createKey(root, path);
    if (!created.ok()) {
        qWarning("createKey(%s) failed with %ld", qPrintable(path), created.error);
    }
    return created.key;
}

// Folds any error into the returned text, such as `<key error N>` or `<value error N>`. A failing
// `QCOMPARE` then prints the error code rather than an empty string.
QString stringValue(const Registry& registry, RegRoot root, const QString& path,
                    const QString& name) {
    const RegOpenResult opened = registry.openKey(root, path, RegAccess::Read);
    if (!opened.ok()) {
        return QStringLiteral("<key error %1>").arg(opened.error);
    }
    const RegValue value = registry.queryValue(opened.key, name);
    return value.ok() ? value.text() : QStringLiteral("<value error %1>").arg(value.error);
}

// Child-process mode: one of several programs writing to the same hive at once.
int writeValues(const QString& path, const QString& prefix, int count) {
    // Every round opens or creates the same key and writes the value `prefix + i` holding text
    // `i`. For example, prefix `w1-` and `i = 3` write `w1-3 = "3"`, which
    // `concurrentProcessesLoseNothing` later reads back.
    HiveFileRegistry registry(path);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const RegOpenResult key = registry.createKey(RegRoot::LocalMachine, "SOFTWARE\\Race");
        if (!key.ok() || registry.setString(key.key, prefix + QString::number(i),
                                            QString::number(i)) != RegError::Success) {
            ++failures;
        }
    }
    // Becomes the process exit code, so 0 means every `createKey` and `setString` succeeded.
    return failures;
}

}  // namespace

// Each slot runs between `init` and `cleanup`, so every test starts with an empty folder and no
// hive file.
class PlatformTest : public QObject {
    Q_OBJECT

private:
    // The file need not exist. Several tests create it only through their first write.
    QString hivePath() const { return m_dir->filePath(QStringLiteral("registry.reg")); }
    void addBackends();

    // Replaced in every `init`, so hives never leak between tests. The old folder and its contents
    // are removed when the pointer is reset.
    std::unique_ptr<QTemporaryDir> m_dir;

private Q_SLOTS:
    // Test mode points `QStandardPaths` at test locations, so the default-path test never touches
    // the user's real configuration.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() {
        // Gives the owner write access to the temporary folder again before it is deleted, so its
        // contents can be removed.
        QFile::setPermissions(m_dir->path(), kFolderReadWrite);
        m_dir.reset();
    }

    void valueLinesParse_data();
    void valueLinesParse();
    void regFileRoundTripKeepsEverything();
    void regeditUtf16ExportParses();
    void unparsableTextIsRejected_data();
    void unparsableTextIsRejected();
    void hiveAtTheBoundsParses_data();
    void hiveAtTheBoundsParses();
    void hivePastTheBoundsIsMovedAside();
    void deepKeysAreRefused();
    void fifoHiveIsRefusedWithoutBlocking();

    // Each `_data` that calls `addBackends` runs its test twice, once per backend, so both
    // registries are held to the same rules.
    void missingKeysAndValuesAreNotFound_data() { addBackends(); }
    void missingKeysAndValuesAreNotFound();
    void keyPathsTakeOneTrailingSeparatorOnly_data() { addBackends(); }
    void keyPathsTakeOneTrailingSeparatorOnly();
    void namesIgnoreCaseButKeepIt_data() { addBackends(); }
    void namesIgnoreCaseButKeepIt();
    void deleteKeyRefusesKeysWithSubkeys_data() { addBackends(); }
    void deleteKeyRefusesKeysWithSubkeys();
    void keyOpenedForReadCannotWrite_data() { addBackends(); }
    void keyOpenedForReadCannotWrite();
    void readOnlyRegistryReadsButDeniesEveryWrite_data() { addBackends(); }
    void readOnlyRegistryReadsButDeniesEveryWrite();

    void readOnlyFolderDeniesWrites();
    void missingFolderIsCreatedOnFirstWrite();
    void readsSeeOtherObjectsWrites();
    void interleavedWritersLoseNothing();
    void editsBetweenChangesAreKept();
    void concurrentProcessesLoseNothing_data();
    void concurrentProcessesLoseNothing();
    void brokenHiveIsMovedAsideAndNeverOverwritten();
    void brokenReadOnlyHiveIsLeftInPlace();
    void defaultPathFollowsEnvironment();
};

// Adds the two rows `fake` and `file`. `makeSubject` treats any name other than `fake` as the file
// backend.
void PlatformTest::addBackends() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("fake") << QStringLiteral("fake");
    QTest::newRow("file") << QStringLiteral("file");
}

// Each row pairs one value line with the name, type and raw bytes the hive must report for it.
// `regStringData` supplies the expected bytes for text.
void PlatformTest::valueLinesParse_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");

    const auto sz = quint32(RegType::Sz);
    QTest::newRow("plain string") << QByteArray("\"Path\"=\"text\"") << "Path" << sz
                                  << regStringData("text");
    QTest::newRow("default value")
        << QByteArray("@=\"JPEG Image\"") << "" << sz << regStringData("JPEG Image");
    QTest::newRow("escaped quote and backslash")
        << QByteArray(R"("a \"b\" \\c"="say \"hi\" C:\\x\\")") << R"(a "b" \c)" << sz
        << regStringData(R"(say "hi" C:\x\)");
    // A backslash followed by anything other than a quote or backslash stays as it is, so
    // `C:\Pictures` survives unescaped.
    QTest::newRow("unescaped backslash kept")
        << QByteArray(R"("a"="C:\Pictures")") << "a" << sz << regStringData(R"(C:\Pictures)");
    // The name ends at its closing quote, so an `=` inside the name is part of it. Spaces around
    // the separating `=` are allowed.
    QTest::newRow("equals sign in name")
        << QByteArray("\"a=b\" = \"c\"") << "a=b" << sz << regStringData("c");
    QTest::newRow("non-ASCII text")
        << QByteArray("\"Grüße\"=\"✓ déjà\"") << "Grüße" << sz << regStringData("✓ déjà");
    // A quoted empty string reads as two zero bytes. The next row, `hex(1):` with no bytes, reads
    // as data of size 0, so the two must stay distinct after a round trip.
    QTest::newRow("empty string keeps its NUL")
        << QByteArray("\"a\"=\"\"") << "a" << sz << QByteArray(2, '\0');
    QTest::newRow("string of size 0") << QByteArray("\"a\"=hex(1):") << "a" << sz << QByteArray();
    QTest::newRow("expandable string") << QByteArray("@=hex(2):25,00,41,00,25,00,00,00") << ""
                                       << quint32(RegType::ExpandSz) << regStringData("%A%");
    // A backslash at the end of a line continues the hex list on the next line, and the indent
    // there is skipped. The result is the same data as the one-line row above.
    QTest::newRow("continued hex lines")
        << QByteArray("\"a\"=hex(2):25,00,41,00,\\\n  25,00,00,00") << "a"
        << quint32(RegType::ExpandSz) << regStringData("%A%");
    // Dword text is big-endian hex, but the stored data is four little-endian bytes: `0000002a`
    // becomes `2a 00 00 00`.
    QTest::newRow("dword") << QByteArray("\"n\"=dword:0000002a") << "n" << quint32(RegType::Dword)
                           << QByteArray("\x2a\0\0\0", 4);
    QTest::newRow("binary") << QByteArray("\"b\"=hex:00,ff,10") << "b" << quint32(RegType::Binary)
                            << QByteArray("\0\xff\x10", 3);
    // Type `b` in `hex(b):` is read as `RegType::Qword`, with the eight bytes kept in the order
    // written.
    QTest::newRow("qword as hex(b)")
        << QByteArray("\"q\"=hex(b):01,00,00,00,00,00,00,00") << "q" << quint32(RegType::Qword)
        << QByteArray("\1\0\0\0\0\0\0\0", 8);
}

// Each form the file may hold reads as the Win32 data, and reads the same again after the
// hive has written it out itself.
void PlatformTest::valueLinesParse() {
    // Each row runs through a parse, then a write, then a second parse.
    QFETCH(QByteArray, line);
    QFETCH(QString, name);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);

    // Places the row's line under one fixed key below a valid header, so the row tests only the
    // value syntax.
    const RegistryHiveParse parsed =
        RegistryHive::fromRegFile(regFile("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Test]\n" + line + "\n"));
    QVERIFY2(parsed.hive, qPrintable(parsed.error));
    const RegValue value = parsed.hive->queryValue(RegRoot::LocalMachine, "SOFTWARE\\Test", name);
    QCOMPARE(value.error, RegError::Success);
    QCOMPARE(quint32(value.type), type);
    QCOMPARE(value.data, data);

    // Compares whole hives with `operator==`, so the written text must carry every key, type and
    // byte the first parse produced.
    const RegistryHiveParse again = RegistryHive::fromRegFile(parsed.hive->toRegFile());
    QVERIFY2(again.hive, qPrintable(again.error));
    QCOMPARE(*again.hive, *parsed.hive);
}

// Values the quoted form cannot carry, long data and empty keys all survive a write and a read.
void PlatformTest::regFileRoundTripKeepsEverything() {
    // Collects data the quoted string form cannot express: inner NULs, an odd byte count, CR/LF,
    // unknown type numbers and a short dword. These force the writer into the hex forms.
    RegistryHive hive;
    QCOMPARE(hive.createKey(RegRoot::ClassesRoot, "Lorvane.jpg\\shell\\open\\command"),
             RegError::Success);
    QCOMPARE(hive.createKey(RegRoot::CurrentUser, "Software\\Empty"), RegError::Success);
    // An empty path names the root key itself, which can hold values, such as `"at the root"`
    // below.
    QCOMPARE(hive.createKey(RegRoot::LocalMachine, ""), RegError::Success);
    const auto set = [&hive](RegRoot root, const QString& path, const QString& name, RegType type,
                             const QByteArray& data) {
        QCOMPARE(hive.setValue(root, path, name, type, data), RegError::Success);
    };
    set(RegRoot::ClassesRoot, "Lorvane.jpg", "", RegType::Sz, regStringData("JPEG Image"));
    set(RegRoot::ClassesRoot, "Lorvane.jpg\\shell\\open\\command", "", RegType::ExpandSz,
        regStringData("%ProgramFiles%\\Lorvane\\lorvane.exe %1"));
    set(RegRoot::ClassesRoot, "Lorvane.jpg", "two lines", RegType::Sz,
        regStringData("first\r\nsecond"));
    set(RegRoot::ClassesRoot, "Lorvane.jpg", "inner NUL", RegType::Sz,
        QByteArray("a\0\0\0b\0\0\0", 8));
    set(RegRoot::ClassesRoot, "Lorvane.jpg", "odd size", RegType::Sz, QByteArray("a\0b", 3));
    set(RegRoot::ClassesRoot, "Lorvane.jpg", "long", RegType::Binary, QByteArray(300, '\x5a'));
    set(RegRoot::ClassesRoot, "Lorvane.jpg", "odd type", RegType(0x1234), QByteArray("xyz"));
    set(RegRoot::ClassesRoot, "Lorvane.jpg", "short dword", RegType::Dword, QByteArray("\1", 1));
    set(RegRoot::LocalMachine, "", "at the root", RegType::Sz, regStringData("r"));

    // Writes the hive out, then checks the header, an empty key, and the quoted form for a plain
    // default string.
    const QByteArray text = hive.toRegFile();
    QVERIFY(text.startsWith(kHeader));
    QVERIFY(text.contains("[HKEY_CURRENT_USER\\Software\\Empty]"));
    QVERIFY(text.contains("@=\"JPEG Image\""));
    // The 300-byte binary value would need about 900 characters on one line, so passing this check
    // means the writer splits long hex across continued lines.
    for (const QByteArray& line : text.split('\n')) {
        QVERIFY2(line.size() <= 80, line.constData());
    }
    const RegistryHiveParse parsed = RegistryHive::fromRegFile(text);
    QVERIFY2(parsed.hive, qPrintable(parsed.error));
    QCOMPARE(*parsed.hive, hive);
    // Writing the parsed hive again gives the same bytes, so output depends only on content, not
    // on how the hive was built.
    QCOMPARE(parsed.hive->toRegFile(), text);
}

void PlatformTest::regeditUtf16ExportParses() {
    const QString text = QStringLiteral(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\."
        "jpg]\r\n\"ProgID\"=\"Lorvane.jpg\"\r\n\r\n");
    // The bytes `FF FE` are the UTF-16 little-endian byte order mark that regedit exports begin
    // with.
    QByteArray bytes("\xff\xfe");
    for (const QChar c : text) {
        // Each character is stored low byte first. For example, `[` (0x005B) becomes `5B 00`.
        // Lines end in CR/LF, as in such exports.
        bytes.append(char(c.unicode() & 0xff));
        bytes.append(char(c.unicode() >> 8));
    }
    const RegistryHiveParse parsed = RegistryHive::fromRegFile(bytes);
    QVERIFY2(parsed.hive, qPrintable(parsed.error));
    const RegValue value = parsed.hive->queryValue(
        RegRoot::CurrentUser,
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.jpg", "ProgID");
    QCOMPARE(value.text(), QStringLiteral("Lorvane.jpg"));
}

// Every row must make `fromRegFile` return no hive and a message. The limit rows pair with
// `hiveAtTheBoundsParses_data`, which accepts exactly one step less.
void PlatformTest::unparsableTextIsRejected_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no header") << QByteArray("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\"\n");
    QTest::newRow("old REGEDIT4 header") << QByteArray("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\A]\n");
    QTest::newRow("value before any key") << regFile("\"a\"=\"b\"\n");
    QTest::newRow("unterminated string") << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\n");
    QTest::newRow("text after string") << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"b\" x\n");
    QTest::newRow("bad hex byte") << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:0g\n");
    QTest::newRow("missing hex byte") << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,,02\n");
    QTest::newRow("dword too long") << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=dword:123456789\n");
    QTest::newRow("unknown value form") << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=42\n");
    QTest::newRow("continuation at end") << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=hex:01,\\");
    QTest::newRow("unknown root") << regFile("[HKEY_NOWHERE\\A]\n");
    QTest::newRow("empty key name") << regFile("[HKEY_LOCAL_MACHINE\\A\\\\B]\n");
    QTest::newRow("unclosed key bracket") << regFile("[HKEY_LOCAL_MACHINE\\A\n");
    QTest::newRow("stray text") << regFile("[HKEY_LOCAL_MACHINE\\A]\nhello\n");
    QTest::newRow("not UTF-8") << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"a\"=\"\xff\xfe\xfd\"\n");
    // Depth 512 parses in the bounds test, so 513 is the first depth refused.
    QTest::newRow("keys nested 513 deep") << regFile(deepKey(513, 1) + "\n");
    QTest::newRow("keys nested 10000 deep") << regFile(deepKey(10000, 1) + "\n");
    // 512 levels are allowed, and so are names of 255 characters, so this input of about 131 KB
    // must be refused by a bound other than depth or name length.
    QTest::newRow("deep keys written far larger than the file")
        << regFile(deepKey(512, 255) + "\n");
    // 255 characters parse in the bounds test; 256 is the first key name length refused.
    QTest::newRow("key name of 256 characters")
        << regFile("[HKEY_LOCAL_MACHINE\\" + QByteArray(256, 'k') + "]\n");
    // 16383 characters parse in the bounds test; 16384 is the first value name length refused.
    QTest::newRow("value name of 16384 characters")
        << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"" + QByteArray(16384, 'v') + "\"=\"x\"\n");
    // `64 << 20` is 67,108,864 bytes of `x`, plus the header and a key, so the file is just over
    // 64 MiB while its content is otherwise valid.
    QTest::newRow("file over 64 MiB")
        << regFile("; " + QByteArray(64 << 20, 'x') + "\n[HKEY_LOCAL_MACHINE\\A]\n");
}

// What lies within the bounds still reads.
void PlatformTest::hiveAtTheBoundsParses_data() {
    // Each row is the largest case its limit allows. It must parse, and the hive it writes must
    // parse again.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("keys nested 512 deep") << regFile(deepKey(512, 1) + "\n");
    QTest::newRow("key name of 255 characters")
        << regFile("[HKEY_LOCAL_MACHINE\\" + QByteArray(255, 'k') + "]\n");
    QTest::newRow("value name of 16383 characters")
        << regFile("[HKEY_LOCAL_MACHINE\\A]\n\"" + QByteArray(16383, 'v') + "\"=\"x\"\n");
}

void PlatformTest::hiveAtTheBoundsParses() {
    QFETCH(QByteArray, bytes);
    const RegistryHiveParse parsed = RegistryHive::fromRegFile(bytes);
    QVERIFY2(parsed.hive, qPrintable(parsed.error));
    const QByteArray written = parsed.hive->toRegFile();
    QVERIFY(RegistryHive::fromRegFile(written).hive);
}

// A hive past the bounds is kept aside like any file that does not parse, and the one written in
// its place is small.
void PlatformTest::hivePastTheBoundsIsMovedAside() {
    // 10000 levels with 4-character names, far past the 512 limit, give a file that the registry
    // must set aside rather than read.
    const QByteArray deep = regFile(deepKey(10000, 4) + "\n");
    QVERIFY(writeAll(hivePath(), deep));
    // The registry must warn once that the file was unreadable and moved. An unexpected or missing
    // warning fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("registry.reg could not be read.*moved"));
    HiveFileRegistry registry(hivePath());
    const RegKey key = mustCreate(registry, RegRoot::CurrentUser, "Software\\Lorvane");
    QCOMPARE(registry.setString(key, "v", "1"), RegError::Success);
    // The new hive holds only `Software\Lorvane` and its one value, so a small size shows the deep
    // content was not carried over.
    QVERIFY(QFileInfo(hivePath()).size() < 1000);
    // Exactly one file moved aside, named after the hive with a `.broken-` suffix, and byte for
    // byte what was there before.
    const QStringList aside = QDir(m_dir->path()).entryList({"registry.reg.broken-*"});
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readAll(m_dir->filePath(aside.first())), deep);
}

// A FIFO in the hive's place is never opened for a blocking read: it reads as an unreadable file,
// left where it is.
void PlatformTest::fifoHiveIsRefusedWithoutBlocking() {
    // Creates a named pipe where the hive should be. A blocking open of it for reading would wait
    // forever with no writer.
    QVERIFY(::mkfifo(QFile::encodeName(hivePath()).constData(), 0600) == 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("registry.reg cannot be read"));
    HiveFileRegistry registry(hivePath());
    // Reading the root still works, as if the hive were empty, while writing is denied rather than
    // replacing the pipe.
    QCOMPARE(registry.openKey(RegRoot::CurrentUser, "", RegAccess::Read).error, RegError::Success);
    QCOMPARE(registry.createKey(RegRoot::CurrentUser, "Software\\A").error, RegError::AccessDenied);
    // The path still exists and is still not a regular file, so the pipe was neither moved nor
    // overwritten.
    QVERIFY(QFileInfo(hivePath()).isSymLink() || !QFileInfo(hivePath()).isFile());
    QVERIFY(QFileInfo::exists(hivePath()));
}

// The same limits as in the text parser, applied through the hive's own API: 513 path components
// are refused, 512 are accepted.
void PlatformTest::deepKeysAreRefused() {
    RegistryHive hive;
    QStringList names;
    for (int i = 0; i < 513; ++i) {
        names << QStringLiteral("k");
    }
    QCOMPARE(hive.createKey(RegRoot::CurrentUser, names.join(u'\\')), RegError::BadPathname);
    names.removeLast();
    QCOMPARE(hive.createKey(RegRoot::CurrentUser, names.join(u'\\')), RegError::Success);
    // A value name of 16384 characters is refused with `InvalidParameter`, unlike a too-deep path,
    // which gets `BadPathname`.
    QCOMPARE(hive.setValue(RegRoot::CurrentUser, names.join(u'\\'), QString(16384, u'v'),
                           RegType::Sz, regStringData("x")),
             RegError::InvalidParameter);
}

// Both must hold: no hive, and a non-empty message that explains why.
void PlatformTest::unparsableTextIsRejected() {
    QFETCH(QByteArray, bytes);
    const RegistryHiveParse parsed = RegistryHive::fromRegFile(bytes);
    QVERIFY(!parsed.hive);
    QVERIFY(!parsed.error.isEmpty());
}

// Every lookup of something absent must report `FileNotFound`, whether for reading or for full
// access, for a named value or for the default value `""`.
void PlatformTest::missingKeysAndValuesAreNotFound() {
    QFETCH(QString, backend);
    Subject subject = makeSubject(backend, hivePath());
    Registry& registry = *subject.registry;

    QCOMPARE(registry.openKey(RegRoot::LocalMachine, "SOFTWARE\\Nothing", RegAccess::Read).error,
             RegError::FileNotFound);
    QCOMPARE(
        registry.openKey(RegRoot::LocalMachine, "SOFTWARE\\Nothing", RegAccess::AllAccess).error,
        RegError::FileNotFound);
    const RegKey key = mustCreate(registry, RegRoot::LocalMachine, "SOFTWARE\\Something");
    QCOMPARE(registry.queryValue(key, "absent").error, RegError::FileNotFound);
    QCOMPARE(registry.queryValue(key, "").error, RegError::FileNotFound);
    QCOMPARE(registry.deleteValue(key, "absent"), RegError::FileNotFound);
    // Roots are separate trees.
    QCOMPARE(registry.openKey(RegRoot::CurrentUser, "SOFTWARE\\Something", RegAccess::Read).error,
             RegError::FileNotFound);
}

// A single trailing backslash is accepted and names the same key. A leading one or an empty
// component is refused with `BadPathname`, by `createKey` as well as `openKey`.
void PlatformTest::keyPathsTakeOneTrailingSeparatorOnly() {
    QFETCH(QString, backend);
    Subject subject = makeSubject(backend, hivePath());
    Registry& registry = *subject.registry;

    const RegKey key = mustCreate(registry, RegRoot::LocalMachine, "SOFTWARE\\Harrowdale\\");
    QCOMPARE(registry.setString(key, "v", "x"), RegError::Success);
    QCOMPARE(stringValue(registry, RegRoot::LocalMachine, "SOFTWARE\\Harrowdale", "v"), "x");
    QCOMPARE(stringValue(registry, RegRoot::LocalMachine, "SOFTWARE\\Harrowdale\\", "v"), "x");
    QCOMPARE(
        registry.openKey(RegRoot::LocalMachine, "\\SOFTWARE\\Harrowdale", RegAccess::Read).error,
        RegError::BadPathname);
    QCOMPARE(
        registry.openKey(RegRoot::LocalMachine, "SOFTWARE\\\\Harrowdale", RegAccess::Read).error,
        RegError::BadPathname);
    QCOMPARE(registry.createKey(RegRoot::LocalMachine, "SOFTWARE\\\\New").error,
             RegError::BadPathname);
    QCOMPARE(registry.openKey(RegRoot::LocalMachine, "SOFTWARE\\\\New", RegAccess::Read).error,
             RegError::BadPathname);
}

// A second `createKey` in other letter case finds the existing key, and `"OLDASS"` overwrites
// `"OldAss"`. Stored text and `subKeyNames` still show the spelling used first.
void PlatformTest::namesIgnoreCaseButKeepIt() {
    QFETCH(QString, backend);
    Subject subject = makeSubject(backend, hivePath());
    Registry& registry = *subject.registry;

    const RegKey first = mustCreate(registry, RegRoot::ClassesRoot, "Lorvane.Jpg\\Shell");
    QCOMPARE(registry.setString(first, "OldAss", "jpegfile"), RegError::Success);
    const RegKey second = mustCreate(registry, RegRoot::ClassesRoot, "LORVANE.JPG\\shell");
    QCOMPARE(registry.setString(second, "OLDASS", "other"), RegError::Success);

    QCOMPARE(stringValue(registry, RegRoot::ClassesRoot, "lorvane.jpg\\SHELL", "oldass"), "other");
    const RegOpenResult root = registry.openKey(RegRoot::ClassesRoot, "", RegAccess::Read);
    QVERIFY(root.ok());
    QCOMPARE(registry.subKeyNames(root.key).names, QStringList{"Lorvane.Jpg"});
    const QByteArray stored = subject.storedText();
    QVERIFY2(stored.contains("[HKEY_CLASSES_ROOT\\Lorvane.Jpg\\Shell]\n\"OldAss\"=\"other\""),
             stored.constData());
}

// `deleteKey` takes a path relative to the given key, matches names in any case and removes only
// keys without subkeys. It refuses a key with children with `AccessDenied`.
void PlatformTest::deleteKeyRefusesKeysWithSubkeys() {
    QFETCH(QString, backend);
    Subject subject = makeSubject(backend, hivePath());
    Registry& registry = *subject.registry;

    mustCreate(registry, RegRoot::ClassesRoot, "Lorvane.jpg\\shell\\open");
    mustCreate(registry, RegRoot::ClassesRoot, "Lorvane.jpg\\DefaultIcon");
    const RegOpenResult root = registry.openKey(RegRoot::ClassesRoot, "", RegAccess::AllAccess);
    QVERIFY(root.ok());

    QCOMPARE(registry.deleteKey(root.key, "Lorvane.jpg"), RegError::AccessDenied);
    QCOMPARE(registry.deleteKey(root.key, "Lorvane.jpg\\shell"), RegError::AccessDenied);
    QCOMPARE(registry.deleteKey(root.key, "lorvane.JPG\\shell\\open"), RegError::Success);
    // Deleting the same key twice reports `FileNotFound` the second time.
    QCOMPARE(registry.deleteKey(root.key, "Lorvane.jpg\\shell\\open"), RegError::FileNotFound);
    QCOMPARE(registry.deleteKey(root.key, "\\Lorvane.jpg\\shell"), RegError::BadPathname);
    QCOMPARE(registry.deleteKey(root.key, "Lorvane.jpg\\shell"), RegError::Success);

    const RegOpenResult type =
        registry.openKey(RegRoot::ClassesRoot, "Lorvane.jpg", RegAccess::AllAccess);
    QVERIFY(type.ok());
    QCOMPARE(registry.subKeyNames(type.key).names, QStringList{"DefaultIcon"});
    QCOMPARE(registry.deleteKey(type.key, "DefaultIcon"), RegError::Success);
    QCOMPARE(registry.deleteKey(root.key, "Lorvane.jpg"), RegError::Success);
    QCOMPARE(registry.subKeyNames(root.key).names, QStringList());
    // An empty path would name the opened root itself, and deleting it is refused.
    QCOMPARE(registry.deleteKey(root.key, ""), RegError::AccessDenied);
}

// Access is fixed when a key is opened: a `Read` handle is refused on writes even though the key
// was created writable just before.
void PlatformTest::keyOpenedForReadCannotWrite() {
    QFETCH(QString, backend);
    Subject subject = makeSubject(backend, hivePath());
    Registry& registry = *subject.registry;

    const RegKey created = mustCreate(registry, RegRoot::CurrentUser, "Software\\A");
    QCOMPARE(registry.setString(created, "v", "kept"), RegError::Success);
    const RegOpenResult reader =
        registry.openKey(RegRoot::CurrentUser, "Software\\A", RegAccess::Read);
    QVERIFY(reader.ok());
    QCOMPARE(registry.setString(reader.key, "v", "changed"), RegError::AccessDenied);
    QCOMPARE(registry.deleteValue(reader.key, "v"), RegError::AccessDenied);
    QCOMPARE(stringValue(registry, RegRoot::CurrentUser, "Software\\A", "v"), "kept");
}

// Like a Windows user without rights to HKEY_LOCAL_MACHINE: reading works, nothing changes.
void PlatformTest::readOnlyRegistryReadsButDeniesEveryWrite() {
    // Uses keys created while the registry was writable. The pass counts only if the stored text
    // is unchanged at the end.
    QFETCH(QString, backend);
    Subject subject = makeSubject(backend, hivePath());
    Registry& registry = *subject.registry;

    const RegKey key = mustCreate(registry, RegRoot::LocalMachine, "SOFTWARE\\Harrowdale\\Sub");
    QCOMPARE(registry.setString(key, "FullScreen", "-1"), RegError::Success);
    const QByteArray before = subject.storedText();
    subject.setReadOnly(true);

    const RegOpenResult reader =
        registry.openKey(RegRoot::LocalMachine, "SOFTWARE\\Harrowdale\\Sub", RegAccess::Read);
    QCOMPARE(reader.error, RegError::Success);
    QCOMPARE(registry.queryValue(reader.key, "FullScreen").text(), "-1");
    QCOMPARE(
        registry.openKey(RegRoot::LocalMachine, "SOFTWARE\\Harrowdale\\Sub", RegAccess::AllAccess)
            .error,
        RegError::AccessDenied);
    QCOMPARE(registry.openKey(RegRoot::LocalMachine, "", RegAccess::AllAccess).error,
             RegError::AccessDenied);
    // A missing key still reports `FileNotFound` under full access, so existence is checked before
    // rights.
    QCOMPARE(
        registry.openKey(RegRoot::LocalMachine, "SOFTWARE\\Missing", RegAccess::AllAccess).error,
        RegError::FileNotFound);
    QCOMPARE(registry.createKey(RegRoot::LocalMachine, "SOFTWARE\\Harrowdale\\Sub").error,
             RegError::AccessDenied);
    QCOMPARE(registry.createKey(RegRoot::LocalMachine, "SOFTWARE\\New").error,
             RegError::AccessDenied);
    // A key opened with full access before the rights went away cannot write either.
    QCOMPARE(registry.setString(key, "FullScreen", "0"), RegError::AccessDenied);
    // The key was obtained by `createKey` before the rights were taken away, yet its writes are
    // also refused.
    QCOMPARE(registry.deleteValue(key, "FullScreen"), RegError::AccessDenied);
    const RegOpenResult root = registry.openKey(RegRoot::LocalMachine, "", RegAccess::Read);
    QCOMPARE(registry.deleteKey(root.key, "SOFTWARE\\Harrowdale\\Sub"), RegError::AccessDenied);

    QCOMPARE(subject.storedText(), before);
    // Restores write rights so the hive file and its folder can be deleted in `cleanup`.
    subject.setReadOnly(false);
}

// Only the folder loses its write bit; the hive file inside keeps its own rights. Refused writes
// therefore come from the folder's rights, and reads still see the old value.
void PlatformTest::readOnlyFolderDeniesWrites() {
    const QString folder = m_dir->filePath("config");
    QVERIFY(QDir().mkpath(folder));
    HiveFileRegistry registry(folder + "/registry.reg");
    const RegKey key = mustCreate(registry, RegRoot::LocalMachine, "SOFTWARE\\A");
    QCOMPARE(registry.setString(key, "v", "1"), RegError::Success);

    QVERIFY(QFile::setPermissions(folder, kFolderReadOnly));
    QCOMPARE(registry.createKey(RegRoot::LocalMachine, "SOFTWARE\\B").error,
             RegError::AccessDenied);
    QCOMPARE(registry.setString(key, "v", "2"), RegError::AccessDenied);
    QCOMPARE(stringValue(registry, RegRoot::LocalMachine, "SOFTWARE\\A", "v"), "1");

    // A hive in a missing subfolder of the read-only folder must fail without leaving a half-made
    // folder behind.
    HiveFileRegistry elsewhere(folder + "/sub/registry.reg");
    QCOMPARE(elsewhere.createKey(RegRoot::LocalMachine, "SOFTWARE\\A").error,
             RegError::AccessDenied);
    QVERIFY(!QFileInfo::exists(folder + "/sub"));
    QVERIFY(QFile::setPermissions(folder, kFolderReadWrite));
}

// Reads of a hive whose folders do not exist succeed as an empty hive and create nothing. Only the
// first write creates both missing folders and the file.
void PlatformTest::missingFolderIsCreatedOnFirstWrite() {
    const QString path = m_dir->filePath("deep/er/registry.reg");
    HiveFileRegistry registry(path);
    QCOMPARE(registry.openKey(RegRoot::LocalMachine, "", RegAccess::Read).error, RegError::Success);
    QCOMPARE(registry.openKey(RegRoot::LocalMachine, "SOFTWARE", RegAccess::Read).error,
             RegError::FileNotFound);
    QVERIFY(!QFileInfo::exists(m_dir->filePath("deep")));

    const RegKey key = mustCreate(registry, RegRoot::LocalMachine, "SOFTWARE\\A");
    QCOMPARE(registry.setString(key, "v", "1"), RegError::Success);
    QVERIFY(readAll(path).contains("[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\n\"v\"=\"1\""));
}

// Two objects on one file. The reader must see each write without being told about it.
void PlatformTest::readsSeeOtherObjectsWrites() {
    HiveFileRegistry writer(hivePath());
    HiveFileRegistry reader(hivePath());
    const RegKey key = mustCreate(writer, RegRoot::CurrentUser, "Software\\A");

    // Several writes in quick succession, each the same size, must each be seen.
    for (const QString text : {"1", "2", "3"}) {
        // The three texts have equal length, so a file that is the same size after a write must
        // still be read again.
        QCOMPARE(writer.setString(key, "v", text), RegError::Success);
        QCOMPARE(stringValue(reader, RegRoot::CurrentUser, "Software\\A", "v"), text);
    }
    QCOMPARE(writer.deleteValue(key, "v"), RegError::Success);
    QCOMPARE(stringValue(reader, RegRoot::CurrentUser, "Software\\A", "v"),
             QStringLiteral("<value error 2>"));
    // Once the file is deleted, the reader's next open finds nothing, so it does not answer from
    // an older read.
    QVERIFY(QFile::remove(hivePath()));
    QCOMPARE(reader.openKey(RegRoot::CurrentUser, "Software\\A", RegAccess::Read).error,
             RegError::FileNotFound);
}

// A change starts from the hive it wrote last only while the file is still that one: an edit in
// between (here in place, the size unchanged, as an editor that does not replace the file would)
// is kept.
void PlatformTest::editsBetweenChangesAreKept() {
    // Writes `aaaa`, edits the file directly, then writes another value through the same object
    // and checks that both survive.
    HiveFileRegistry registry(hivePath());
    const RegKey key = mustCreate(registry, RegRoot::CurrentUser, "Software\\A");
    QCOMPARE(registry.setString(key, "v", "aaaa"), RegError::Success);
    QByteArray text = readAll(hivePath());
    QVERIFY(text.contains("\"v\"=\"aaaa\""));
    text.replace("\"aaaa\"", "\"bbbb\"");
    {
        QFile file(hivePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Overwrites the file in place with text of the same size, then pushes its modification
        // time 5 seconds ahead so it cannot equal the time of the registry's own last write.
        QCOMPARE(file.write(text), text.size());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                 QFileDevice::FileModificationTime));
    }
    QCOMPARE(registry.setString(key, "w", "1"), RegError::Success);
    const HiveFileRegistry check(hivePath());
    QCOMPARE(stringValue(check, RegRoot::CurrentUser, "Software\\A", "v"), "bbbb");
    QCOMPARE(stringValue(check, RegRoot::CurrentUser, "Software\\A", "w"), "1");
}

// Each write starts from the file, not from what the object read earlier.
void PlatformTest::interleavedWritersLoseNothing() {
    // Two objects alternate 10 writes each on the same key. All 20 values must be present
    // afterwards, so neither object writes back a stale copy over the other's values.
    HiveFileRegistry first(hivePath());
    HiveFileRegistry second(hivePath());
    const RegKey a = mustCreate(first, RegRoot::LocalMachine, "SOFTWARE\\Race");
    const RegKey b = mustCreate(second, RegRoot::LocalMachine, "SOFTWARE\\Race");
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(first.setString(a, QStringLiteral("first%1").arg(i), "x"), RegError::Success);
        QCOMPARE(second.setString(b, QStringLiteral("second%1").arg(i), "y"), RegError::Success);
    }
    const HiveFileRegistry check(hivePath());
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(stringValue(check, RegRoot::LocalMachine, "SOFTWARE\\Race",
                             QStringLiteral("first%1").arg(i)),
                 "x");
        QCOMPARE(stringValue(check, RegRoot::LocalMachine, "SOFTWARE\\Race",
                             QStringLiteral("second%1").arg(i)),
                 "y");
    }
}

// The first row gives 120 values in total, the second 400, all under one key in one file.
void PlatformTest::concurrentProcessesLoseNothing_data() {
    QTest::addColumn<int>("writers");
    QTest::addColumn<int>("count");
    QTest::newRow("three writers, 40 values each") << 3 << 40;
    QTest::newRow("two writers, 200 values each") << 2 << 200;
}

// Starts `writers` copies of this binary in child mode at the same time. Writer `w` uses prefix
// `w<w>-` and writes values `0` to `count - 1`.
void PlatformTest::concurrentProcessesLoseNothing() {
    QFETCH(int, writers);
    QFETCH(int, count);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int w = 0; w < writers; ++w) {
        auto process = std::make_unique<QProcess>();
        // Child output appears in this test's output, so a failing child can be seen in the log.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(
            QCoreApplication::applicationFilePath(),
            {kChildMode, hivePath(), QStringLiteral("w%1-").arg(w), QString::number(count)});
        processes.push_back(std::move(process));
    }
    for (auto& process : processes) {
        // Each child gets up to 120 seconds. A normal exit with code 0 means none of its writes
        // reported an error.
        QVERIFY(process->waitForFinished(120000));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }

    // The file must still parse as a whole, so no write left a partial or interleaved file behind.
    QVERIFY(RegistryHive::fromRegFile(readAll(hivePath())).hive);
    const HiveFileRegistry check(hivePath());
    const RegOpenResult key =
        check.openKey(RegRoot::LocalMachine, "SOFTWARE\\Race", RegAccess::Read);
    QVERIFY(key.ok());
    for (int w = 0; w < writers; ++w) {
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("w%1-%2").arg(w).arg(i);
            QCOMPARE(check.queryValue(key.key, name).text(), QString::number(i));
        }
    }
}

// Content that does not parse must be moved aside once, and never overwritten by later writes.
void PlatformTest::brokenHiveIsMovedAsideAndNeverOverwritten() {
    const QByteArray garbage = "this is not a registry\n\0\x01\x02";
    QVERIFY(writeAll(hivePath(), garbage));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("registry.reg could not be read.*moved"));
    // After the one expected warning, any other warning that mentions the registry fails the test,
    // so the move is reported exactly once.
    QTest::failOnWarning(QRegularExpression("registry"));
    HiveFileRegistry registry(hivePath());
    QCOMPARE(registry.openKey(RegRoot::LocalMachine, "SOFTWARE", RegAccess::Read).error,
             RegError::FileNotFound);

    const QStringList aside = QDir(m_dir->path()).entryList({"registry.reg.broken-*"});
    QCOMPARE(aside.size(), 1);
    const QString asidePath = m_dir->filePath(aside.first());
    QCOMPARE(readAll(asidePath), garbage);
    // The broken file was moved, not copied, so the hive path is free for a fresh hive.
    QVERIFY(!QFileInfo::exists(hivePath()));

    const RegKey key = mustCreate(registry, RegRoot::LocalMachine, "SOFTWARE\\A");
    QCOMPARE(registry.setString(key, "v", "1"), RegError::Success);
    HiveFileRegistry other(hivePath());
    QCOMPARE(stringValue(other, RegRoot::LocalMachine, "SOFTWARE\\A", "v"), "1");
    QCOMPARE(readAll(asidePath), garbage);

    // A second broken file gets its own name beside the first.
    QVERIFY(writeAll(hivePath(), "[HKEY_LOCAL_MACHINE\\A]\n"));
    // A second unparsable file, here missing its header, is found by `other` on its next write.
    // That write moves the file aside and then succeeds on a fresh hive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("registry.reg could not be read.*moved"));
    QCOMPARE(other.createKey(RegRoot::LocalMachine, "SOFTWARE\\B").error, RegError::Success);
    QCOMPARE(QDir(m_dir->path()).entryList({"registry.reg.broken-*"}).size(), 2);
    QCOMPARE(readAll(asidePath), garbage);
    // The first object now reads the new hive, which lacks `SOFTWARE\A`, instead of returning the
    // values it wrote earlier.
    QCOMPARE(stringValue(registry, RegRoot::LocalMachine, "SOFTWARE\\A", "v"),
             QStringLiteral("<key error 2>"));
}

// An unparsable hive that cannot be written is left alone: reads behave as an empty hive, writes
// are refused, and nothing is moved.
void PlatformTest::brokenReadOnlyHiveIsLeftInPlace() {
    const QByteArray garbage = "Windows Registry Editor Version 5.00\n\n\"orphan\"=\"value\"\n";
    QVERIFY(writeAll(hivePath(), garbage));
    QVERIFY(QFile::setPermissions(hivePath(), kReadOnly));

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("registry.reg could not be read.*left unchanged"));
    // With one allowed warning and every further registry warning failing, the three rounds below
    // prove the problem is reported only once.
    QTest::failOnWarning(QRegularExpression("registry"));
    HiveFileRegistry registry(hivePath());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(registry.openKey(RegRoot::LocalMachine, "", RegAccess::Read).error,
                 RegError::Success);
        QCOMPARE(registry.createKey(RegRoot::LocalMachine, "SOFTWARE\\A").error,
                 RegError::AccessDenied);
    }
    QCOMPARE(readAll(hivePath()), garbage);
    QCOMPARE(QDir(m_dir->path()).entryList({"registry.reg.broken-*"}), QStringList());
}

// `LORVANE_REGISTRY` overrides the hive location. Without it, the path is `lorvane/registry.reg`
// in the generic config location, which is a test location here because `initTestCase` enabled
// test mode.
void PlatformTest::defaultPathFollowsEnvironment() {
    const QByteArray saved = qgetenv("LORVANE_REGISTRY");
    qputenv("LORVANE_REGISTRY", "/somewhere/else.reg");
    QCOMPARE(HiveFileRegistry::defaultPath(), QStringLiteral("/somewhere/else.reg"));
    qunsetenv("LORVANE_REGISTRY");
    QCOMPARE(HiveFileRegistry::defaultPath(),
             QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 "/lorvane/registry.reg");
    qputenv("LORVANE_REGISTRY", saved);
}

}  // namespace lorvane

// Child mode runs before any `QCoreApplication` or test setup and returns `writeValues`'s failure
// count as the exit code. Any other command line runs the tests.
int main(int argc, char** argv) {
    if (argc == 5 && lorvane::kChildMode == QString::fromLocal8Bit(argv[1])) {
        return lorvane::writeValues(QString::fromLocal8Bit(argv[2]),
                                    QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toInt());
    }
    // Built by hand rather than through a test-main macro so that child mode can be checked first.
    QCoreApplication app(argc, argv);
    lorvane::PlatformTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
