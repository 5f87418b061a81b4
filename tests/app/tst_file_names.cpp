#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/FileNames.h"
#include "common/RawNames.h"

namespace lorvane {

using testing::RawNameDir;
using testing::WriteRaw;

class TestFileNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyNameComesBackAsItsOwnBytes_data();
    void everyNameComesBackAsItsOwnBytes();
    void folderIsReadByItsEntriesOwnBytes();
    void workingFolderNotUtf8();
};

void TestFileNames::everyNameComesBackAsItsOwnBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rawBytes");  // bytes that are not part of valid UTF-8
    QTest::newRow("ASCII") << QByteArray("/pics/a.jpg") << 0;
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9.jpg") << 0;
    QTest::newRow("four-byte UTF-8") << QByteArray("\xf0\x9f\x98\x80.jpg") << 0;
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.jpg") << 1;
    QTest::newRow("0xFF") << QByteArray("b\xff.jpg") << 1;
    QTest::newRow("lone continuation byte") << QByteArray("\x80") << 1;
    QTest::newRow("sequence cut short at the end") << QByteArray("a\xe2\x82") << 2;
    QTest::newRow("sequence cut short by ASCII") << QByteArray("\xe2\x82z") << 2;
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << 2;
    // The bytes of U+DCFF itself: they must not read back as the byte 0xFF.
    QTest::newRow("encoded low surrogate") << QByteArray("\xed\xb3\xbf") << 3;
    QTest::newRow("encoded surrogate pair") << QByteArray("\xed\xa0\x80\xed\xb0\x80") << 6;
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 4;
    QTest::newRow("valid text between bad bytes")
        << QByteArray("\xff\xc3\xa9\xfe/\xf0\x9f\x98\x80") << 2;
}

// Qt's own conversion turns each bad byte into U+FFFD, which goes back to the file system as
// three other bytes: the file could be listed but not opened, renamed or deleted.
void TestFileNames::everyNameComesBackAsItsOwnBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, rawBytes);

    const QString name = NameFromNative(bytes);

    QCOMPARE(NativeName(name), bytes);
    QCOMPARE(HasRawBytes(name), rawBytes > 0);
    const QString shown = DisplayName(name);
    QCOMPARE(shown.count(QChar::ReplacementCharacter), rawBytes);
    // Shown text is valid: every surrogate in a pair.
    QCOMPARE(QString::fromUtf8(shown.toUtf8()), shown);
    if (rawBytes == 0) {
        // Valid names are Qt's own, so Qt's file classes still work on them.
        QCOMPARE(name, QFile::decodeName(bytes));
        QCOMPARE(shown, name);
    }
}

void TestFileNames::folderIsReadByItsEntriesOwnBytes() {
    RawNameDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    QVERIFY(WriteRaw(root + "b\xff.jpg", "x"));
    QVERIFY(WriteRaw(root + "new\nline.jpg", "x"));
    QCOMPARE(::mkdir(QByteArray(root + "caf\xe9").constData(), 0755), 0);
    QCOMPARE(::mkfifo(QByteArray(root + "pipe.jpg").constData(), 0600), 0);
    QCOMPARE(::symlink("b\xff.jpg", QByteArray(root + "link.jpg").constData()), 0);

    const std::optional<QList<FolderEntry>> entries = ReadFolder(NameFromNative(root));

    QVERIFY(entries);
    QMap<QByteArray, FolderEntry::Type> found;
    for (const FolderEntry& entry : *entries) {
        found.insert(NativeName(entry.name), entry.type);
    }
    const QMap<QByteArray, FolderEntry::Type> expected{
        {"b\xff.jpg", FolderEntry::Type::File}, {"new\nline.jpg", FolderEntry::Type::File},
        {"caf\xe9", FolderEntry::Type::Folder}, {"pipe.jpg", FolderEntry::Type::Other},
        {"link.jpg", FolderEntry::Type::Link},
    };
    QCOMPARE(found, expected);
    // The link leads to the file by its name's own bytes.
    const std::optional<PathInfo> target = InfoOfPath(NameFromNative(root + "link.jpg"), true);
    QVERIFY(target);
    QCOMPARE(target->type, FolderEntry::Type::File);
    QCOMPARE(target->size, qint64(1));
    QVERIFY(LeadsToFolder(NameFromNative(root + "caf\xe9")));
    QVERIFY(!ReadFolder(NameFromNative(root + "missing")));
    QVERIFY(!ReadFolder(NameFromNative(root + "b\xff.jpg")));
}

// A name given relative to a working folder whose own name is not UTF-8.
void TestFileNames::workingFolderNotUtf8() {
    RawNameDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + "/caf\xe9";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    const QString previous = QDir::currentPath();
    QCOMPARE(::chdir(folder.constData()), 0);
    const QString absolute = AbsoluteName(QStringLiteral("./sub/../b.jpg"));
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(NativeName(absolute), folder + "/b.jpg");
}

}  // namespace lorvane

QTEST_GUILESS_MAIN(lorvane::TestFileNames)
#include "tst_file_names.moc"
