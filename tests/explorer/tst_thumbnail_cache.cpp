/*
 * Tests the thumbnail cache and MakeThumbnail against the shared thumbnail layout: file URIs and
 * their hashed names, where the cache root lies, what a written thumbnail holds and with which
 * permissions, and when a thumbnail found on disk is used, replaced, stood in for or skipped. Each
 * test builds a Fixture, which pairs an ExplorerSandbox of originals with a cache under its own
 * temporary XDG_CACHE_HOME, then calls MakeThumbnail one or more times and checks the returned
 * origin, the picture and the files left under the cache root. ImageMagick (convert, identify) and
 * GLib's gio are run as other programs would be, both to write thumbnails and to read ours back.
 * Call order matters inside a test: where a picture is cached, the first call decodes and writes,
 * and the next reads back.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include "ExplorerSandbox.h"
#include "explorer/ThumbnailCache.h"
#include "explorer/ThumbnailGeometry.h"
#include "explorer/ThumbnailMaker.h"

namespace lorvane {

namespace {

// The file's mode bits for owner, group and others, as chmod writes them (0600).
int UnixMode(const QString& path) {
    // Qt packs owner bits at 12–15, user at 8–11, group at 4–7 and others at 0–3, each nibble
    // holding read 4, write 2 and execute 1.
    const auto permissions = int(QFileInfo(path).permissions());
    // Keeps the owner, group and others nibbles, drops the user one, and packs them as three octal
    // digits: ReadOwner|WriteOwner is 0x6000, (0x6000 >> 12) & 7 is 6, and 6 << 6 is 0600.
    return ((permissions >> 12) & 7) << 6 | ((permissions >> 4) & 7) << 3 | (permissions & 7);
}

// Runs a program to its end; its standard output, or nothing when it failed.
std::optional<QString> Run(const QString& program, const QStringList& arguments,
                           const QString& cacheHome = {}) {
    // The environment is replaced only when a cache home is given, so gio looks thumbnails up in
    // the fixture's cache instead of the user's.
    QProcess process;
    if (!cacheHome.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
        process.setProcessEnvironment(environment);
    }
    process.start(program, arguments);
    // Waits at most 30 seconds; a timeout, crash or nonzero exit all count as failure, and
    // standard error is never read.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each channel may differ by up to 11, which absorbs lossy encoding and the blending of scaling;
// alpha is not compared.
bool IsNear(QRgb pixel, QColor colour) {
    return std::abs(qRed(pixel) - colour.red()) < 12 &&
           std::abs(qGreen(pixel) - colour.green()) < 12 &&
           std::abs(qBlue(pixel) - colour.blue()) < 12;
}

// Recurses into subfolders and lists hidden entries too, so a leftover temporary file or failure
// record shows up; folders themselves are not listed, so empty ones go unreported.
QStringList FilesUnder(const QString& folder) {
    QStringList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            files += FilesUnder(entry.filePath());
        } else {
            files.push_back(entry.filePath());
        }
    }
    return files;
}

// A cache under a temporary XDG_CACHE_HOME, beside a folder of originals.
class Fixture {
public:
    // cacheHome is declared before cache, so it is constructed first and its path exists when the
    // cache's root is formed from it; reordering the members would break this.
    Fixture() : cache(cacheHome.path() + QStringLiteral("/thumbnails")) {}

    // The large thumbnail's path: the large folder plus the hashed name of the original's file
    // URI.
    QString largePathOf(const QString& original) const {
        return cache.largeFolder() + QLatin1Char('/') +
               ThumbnailCache::FileNameOf(ThumbnailCache::UriOf(original));
    }

    QString normalPathOf(const QString& original) const {
        return cache.normalFolder() + QLatin1Char('/') +
               ThumbnailCache::FileNameOf(ThumbnailCache::UriOf(original));
    }

    // A thumbnail another program wrote: ImageMagick, which puts its text after the pixels.
    bool writeForeign(const QString& thumbnail, QSize size, const QColor& colour,
                      const QStringList& keys) const {
        // Creates the folder, because convert writes only the file.
        if (!QDir().mkpath(QFileInfo(thumbnail).path())) {
            return false;
        }
        // xc: draws a solid canvas of the given size and colour.
        QStringList arguments{QStringLiteral("-size"),
                              QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                              QStringLiteral("xc:") + colour.name()};
        for (const QString& key : keys) {
            const qsizetype equals = key.indexOf(QLatin1Char('='));
            // Each key is split at its first '=', so the value may itself hold '='.
            arguments << QStringLiteral("-set") << key.left(equals) << key.mid(equals + 1);
        }
        // PNG32: forces 8-bit RGBA output; ImageMagick puts the text chunks after the pixel data.
        arguments << QStringLiteral("PNG32:") + thumbnail;
        return Run(QStringLiteral("convert"), arguments).has_value();
    }

    // mtimeShift moves the recorded time off the file's own, so -60 records a time one minute
    // earlier; Thumb::Size is written only when size is 0 or more, so the default -1 leaves it
    // out.
    QStringList keysOf(const QString& original, qint64 mtimeShift = 0, qint64 size = -1) const {
        const QFileInfo info(original);
        QStringList keys{QStringLiteral("Thumb::URI=") + ThumbnailCache::UriOf(original),
                         QStringLiteral("Thumb::MTime=%1")
                             .arg(info.lastModified().toSecsSinceEpoch() + mtimeShift)};
        if (size >= 0) {
            keys.push_back(QStringLiteral("Thumb::Size=%1").arg(size));
        }
        return keys;
    }

    // The originals live here, apart from the cache.
    ExplorerSandbox sandbox;
    QTemporaryDir cacheHome;
    ThumbnailCache cache;
};

}  // namespace

class TestThumbnailCache : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void uriIsEscapedAsGlibEscapesIt_data();
    void uriIsEscapedAsGlibEscapesIt();
    void defaultRootFollowsXdgCacheHome();

    void madeThumbnailIsWrittenAsTheStandardSays_data();
    void madeThumbnailIsWrittenAsTheStandardSays();
    void thumbnailOfAnotherProgramIsUsedWhileValid_data();
    void thumbnailOfAnotherProgramIsUsedWhileValid();
    void normalThumbnailIsOnlyAStandIn();
    void changedFileGetsANewThumbnail();
    void failureIsRecordedOnceAndRetriedAfterAChange();
    void filesInsideTheCacheAreNotCached();
    void cellFromTheCacheFollowsTheGeometry_data();
    void cellFromTheCacheFollowsTheGeometry();
};

// An empty fileName means only the URI is checked for that row.
void TestThumbnailCache::uriIsEscapedAsGlibEscapesIt_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("fileName");
    // The standard's own example.
    QTest::newRow("plain") << "/home/jens/photos/me.png"
                           << "file:///home/jens/photos/me.png"
                           << "c6ee772d9e49320e97ec29a7eb5b1697.png";
    // The expected URI escapes the blank and characters such as ; # ? % [ ] but leaves
    // $&+,=:@!~*()' as they are.
    QTest::newRow("blank and reserved characters")
        << QString::fromUtf8("/tmp/we ird;#?%[]{}^`|\"<>$&+,=:@!~*()'.jpg")
        << "file:///tmp/we%20ird%3B%23%3F%25%5B%5D%7B%7D%5E%60%7C%22%3C%3E$&+,=:@!~*()'.jpg"
        << QString();
    QTest::newRow("UTF-8 bytes") << QString::fromUtf8("/tmp/\u00e9t\u00e9.jpg")
                                 << "file:///tmp/%C3%A9t%C3%A9.jpg" << QString();
    // Doubled slashes, "." and ".." are resolved before the path is escaped.
    QTest::newRow("cleaned") << "/tmp//a/./b/../c.jpg"
                             << "file:///tmp/a/c.jpg" << QString();
}

void TestThumbnailCache::uriIsEscapedAsGlibEscapesIt() {
    QFETCH(QString, path);
    QFETCH(QString, uri);
    QFETCH(QString, fileName);
    QCOMPARE(ThumbnailCache::UriOf(path), uri);
    if (!fileName.isEmpty()) {
        QCOMPARE(ThumbnailCache::FileNameOf(uri), fileName);
    }
}

void TestThumbnailCache::defaultRootFollowsXdgCacheHome() {
    // XDG_CACHE_HOME is saved and put back so later tests see the environment as it was.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/somewhere/cache");
    QCOMPARE(ThumbnailCache::DefaultRoot(), QStringLiteral("/somewhere/cache/thumbnails"));
    // A value of blanks only is treated as unset, and the root falls back to .cache under the home
    // folder.
    qputenv("XDG_CACHE_HOME", "  ");
    QCOMPARE(ThumbnailCache::DefaultRoot(),
             QDir::homePath() + QStringLiteral("/.cache/thumbnails"));
    qputenv("XDG_CACHE_HOME", saved);
    QCOMPARE(ThumbnailCache::DefaultSoftware(), QStringLiteral("Lorvane " LORVANE_VERSION_TEXT));
}

void TestThumbnailCache::madeThumbnailIsWrittenAsTheStandardSays_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("written");
    // written is the pixel size inside the file, scaled so the longer side is 256: 1200x900
    // divides by 4.6875, giving 256x192.
    QTest::newRow("photo") << "photo.jpg" << QSize(1200, 900) << QSize(256, 192);
    QTest::newRow("portrait png") << "tall.png" << QSize(800, 1600) << QSize(128, 256);
    // 20000x200 scales to 256x2.56, stored as 256x2; the picture is never enlarged to fill the
    // box.
    QTest::newRow("a strip narrower than the box: not enlarged")
        << "strip.png" << QSize(20000, 200) << QSize(256, 2);
    QTest::newRow("a name to escape")
        << QString::fromUtf8("we ird;#?%[é].bmp") << QSize(1600, 1200) << QSize(256, 192);
}

void TestThumbnailCache::madeThumbnailIsWrittenAsTheStandardSays() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QSize, written);
    Fixture f;
    const QString original = f.sandbox.addImage(name, size, QColor(200, 40, 30));

    const Thumbnail made = MakeThumbnail(original, f.cache);
    QVERIFY2(made.ok(), qPrintable(made.reason));
    QCOMPARE(made.origin, ThumbnailOrigin::Decoded);
    // The returned picture follows ThumbnailGeometryFor, not the 256-pixel size written to disk.
    QCOMPARE(made.picture.size(), ThumbnailGeometryFor(size).canvasSize);

    const QString thumbnail = f.largePathOf(original);
    QVERIFY(QFileInfo::exists(thumbnail));
    // The thumbnail is private to the owner (0600) and so are the root and large folders (0700).
    QCOMPARE(UnixMode(thumbnail), 0600);
    for (const QString& folder : {f.cache.root(), f.cache.largeFolder()}) {
        QCOMPARE(UnixMode(folder), 0700);
    }
    // Nothing else: no temporary file left behind, no failure recorded.
    QCOMPARE(FilesUnder(f.cache.root()), QStringList{thumbnail});

    // Another reader, ImageMagick, finds the keys and an 8-bit RGBA picture, not interlaced.
    const std::optional<QString> keys =
        Run(QStringLiteral("identify"),
            {QStringLiteral("-format"),
             QStringLiteral("%[Thumb::URI]|%[Thumb::MTime]|%[Thumb::Size]|%[Software]|"
                            "%[Thumb::Image::Width]x%[Thumb::Image::Height]|%wx%h|%[channels]|%z|%["
                            "interlace]"),
             thumbnail});
    QVERIFY2(keys, "identify (ImageMagick, which setup.sh installs) failed");
    const QFileInfo info(original);
    // In the order of the identify format: URI, modification time in whole seconds, byte size,
    // software, original size, pixel size, channels, bit depth and interlace.
    const QStringList expected{ThumbnailCache::UriOf(original),
                               QString::number(info.lastModified().toSecsSinceEpoch()),
                               QString::number(info.size()),
                               QStringLiteral("Lorvane " LORVANE_VERSION_TEXT),
                               QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                               QStringLiteral("%1x%2").arg(written.width()).arg(written.height()),
                               QStringLiteral("srgba"),
                               QStringLiteral("8"),
                               QStringLiteral("None")};
    QCOMPARE(keys->split(QLatin1Char('|')), expected);

    // And GLib, as the desktop's file managers look thumbnails up, finds it valid.
    const std::optional<QString> gio =
        Run(QStringLiteral("gio"),
            {QStringLiteral("info"), QStringLiteral("-a"),
             QStringLiteral("thumbnail::path,thumbnail::is-valid"), original},
            f.cacheHome.path());
    QVERIFY2(gio, "gio (libglib2.0-bin, which setup.sh installs) failed");
    QVERIFY2(gio->contains(QStringLiteral("thumbnail::path: ") + thumbnail), qPrintable(*gio));
    QVERIFY2(gio->contains(QStringLiteral("thumbnail::is-valid: TRUE")), qPrintable(*gio));

    // Read back, it gives the same cell.
    const Thumbnail again = MakeThumbnail(original, f.cache);
    // The second call finds the thumbnail on disk instead of decoding.
    QCOMPARE(again.origin, ThumbnailOrigin::Cache);
    QCOMPARE(again.picture.size(), made.picture.size());
    const QPoint centre(made.picture.width() / 2, made.picture.height() / 2);
    // Compared with tolerance, since the cached picture is scaled again from the 256-pixel file.
    QVERIFY(IsNear(again.picture.pixel(centre), QColor(made.picture.pixel(centre))));
}

void TestThumbnailCache::thumbnailOfAnotherProgramIsUsedWhileValid_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("mtimeShift");
    // Otherwise the shift is added to the real byte size, so 0 gives a matching Thumb::Size and 1
    // a wrong one.
    QTest::addColumn<int>("sizeShift");  // -1: no Thumb::Size
    QTest::addColumn<bool>("otherUri");
    QTest::addColumn<bool>("used");
    const QSize photo(1500, 1000);
    QTest::newRow("valid, keys after the pixels") << photo << qint64(0) << -1 << false << true;
    QTest::newRow("valid, with Thumb::Size") << photo << qint64(0) << 0 << false << true;
    // 600x400 is under the size MakeThumbnail writes itself, yet a valid thumbnail found on disk
    // is still used.
    QTest::newRow("valid, of a picture too small for us to cache")
        << QSize(600, 400) << qint64(0) << -1 << false << true;
    QTest::newRow("older modification time") << photo << qint64(-60) << -1 << false << false;
    QTest::newRow("another size") << photo << qint64(0) << 1 << false << false;
    QTest::newRow("another file's URI") << photo << qint64(0) << -1 << true << false;
}

void TestThumbnailCache::thumbnailOfAnotherProgramIsUsedWhileValid() {
    QFETCH(QSize, size);
    QFETCH(qint64, mtimeShift);
    QFETCH(int, sizeShift);
    QFETCH(bool, otherUri);
    QFETCH(bool, used);
    Fixture f;
    const QString original = f.sandbox.addImage(QStringLiteral("a.jpg"), size, Qt::red);
    QStringList keys =
        f.keysOf(original, mtimeShift, sizeShift < 0 ? -1 : QFileInfo(original).size() + sizeShift);
    // keysOf always puts the URI first, so replacing entry 0 swaps in another file's URI.
    if (otherUri) {
        keys[0] = QStringLiteral("Thumb::URI=") +
                  ThumbnailCache::UriOf(f.sandbox.pathOf(QStringLiteral("b.jpg")));
    }
    const QString thumbnail = f.largePathOf(original);
    // The foreign thumbnail is blue and the original red, so the centre colour shows which one was
    // used.
    QVERIFY2(f.writeForeign(thumbnail, QSize(256, 171), Qt::blue, keys),
             "convert (ImageMagick, which setup.sh installs) failed");

    const Thumbnail made = MakeThumbnail(original, f.cache);
    QVERIFY2(made.ok(), qPrintable(made.reason));
    // A 1500x1000 original gives a 140x93 cell whether the pixels came from the disk or from a
    // decode.
    QCOMPARE(made.picture.size(), QSize(140, 93));
    QCOMPARE(made.origin, used ? ThumbnailOrigin::Cache : ThumbnailOrigin::Decoded);
    QVERIFY(IsNear(made.picture.pixel(70, 46), used ? QColor(Qt::blue) : QColor(Qt::red)));
    // A rejected thumbnail is overwritten by one made from the original, carrying the right URI.
    if (!used) {
        // Replaced by ours.
        const QImage replaced(thumbnail);
        QCOMPARE(replaced.text(QStringLiteral("Thumb::URI")), ThumbnailCache::UriOf(original));
        QVERIFY(IsNear(replaced.pixel(10, 10), Qt::red));
    }
}

void TestThumbnailCache::normalThumbnailIsOnlyAStandIn() {
    Fixture f;
    const QString original =
        f.sandbox.addImage(QStringLiteral("a.png"), QSize(1500, 1000), Qt::red);
    // A thumbnail in the normal (smaller) folder only, with valid keys.
    QVERIFY(f.writeForeign(f.normalPathOf(original), QSize(128, 85), Qt::blue, f.keysOf(original)));

    // Asked for something quick, the blurred normal thumbnail answers (at the cell's size)...
    const Thumbnail standIn = MakeThumbnail(original, f.cache, true);
    QCOMPARE(standIn.origin, ThumbnailOrigin::StandIn);
    QCOMPARE(standIn.picture.size(), QSize(140, 93));
    QVERIFY(IsNear(standIn.picture.pixel(70, 46), Qt::blue));
    QVERIFY(!QFileInfo::exists(f.largePathOf(original)));

    // ...but it is never the thumbnail itself.
    const Thumbnail made = MakeThumbnail(original, f.cache);
    QCOMPARE(made.origin, ThumbnailOrigin::Decoded);
    QVERIFY(IsNear(made.picture.pixel(70, 46), Qt::red));
    QVERIFY(QFileInfo::exists(f.largePathOf(original)));
    // Once the large thumbnail exists, a quick request is answered from it rather than from the
    // normal one.
    QCOMPARE(MakeThumbnail(original, f.cache, true).origin, ThumbnailOrigin::Cache);
}

void TestThumbnailCache::changedFileGetsANewThumbnail() {
    Fixture f;
    const QString original =
        f.sandbox.addImage(QStringLiteral("a.png"), QSize(1500, 1000), Qt::red);
    QCOMPARE(MakeThumbnail(original, f.cache).origin, ThumbnailOrigin::Decoded);
    QCOMPARE(MakeThumbnail(original, f.cache).origin, ThumbnailOrigin::Cache);

    // Another program writes the file again, a few seconds later.
    f.sandbox.addImage(QStringLiteral("a.png"), QSize(1500, 1000), Qt::green);
    QFile file(original);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The time is moved five seconds ahead because Thumb::MTime holds whole seconds, and a rewrite
    // within the same second would still match the old thumbnail.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime));
    file.close();

    const Thumbnail changed = MakeThumbnail(original, f.cache);
    QCOMPARE(changed.origin, ThumbnailOrigin::Decoded);
    QVERIFY(IsNear(changed.picture.pixel(70, 46), Qt::green));
    // The new thumbnail records the file's new modification time.
    QCOMPARE(QImage(f.largePathOf(original)).text(QStringLiteral("Thumb::MTime")),
             QString::number(QFileInfo(original).lastModified().toSecsSinceEpoch()));
    QCOMPARE(MakeThumbnail(original, f.cache).origin, ThumbnailOrigin::Cache);
}

void TestThumbnailCache::failureIsRecordedOnceAndRetriedAfterAChange() {
    Fixture f;
    const QString broken = f.sandbox.addCorrupt(QStringLiteral("bad.jpg"));
    const Thumbnail first = MakeThumbnail(broken, f.cache);
    // A corrupt file fails but still exists, so vanished stays false.
    QVERIFY(!first.ok() && !first.vanished);
    QCOMPARE(first.origin, ThumbnailOrigin::Decoded);

    // The failure record uses the same hashed name as a thumbnail, in the fail folder.
    const QString record = f.cache.failFolder() + QLatin1Char('/') +
                           ThumbnailCache::FileNameOf(ThumbnailCache::UriOf(broken));
    // Failure records are kept in a folder of this program and its version, under fail.
    QCOMPARE(f.cache.failFolder(),
             f.cache.root() + QStringLiteral("/fail/lorvane-" LORVANE_VERSION_TEXT));
    // A failed decode leaves only the record, with no thumbnail and no temporary file.
    QCOMPARE(FilesUnder(f.cache.root()), QStringList{record});
    QCOMPARE(UnixMode(record), 0600);
    QCOMPARE(UnixMode(f.cache.root() + QStringLiteral("/fail")), 0700);
    QCOMPARE(UnixMode(f.cache.failFolder()), 0700);

    // The next visit reads the record instead of decoding again, and shows the same reason.
    const Thumbnail second = MakeThumbnail(broken, f.cache);
    QVERIFY(!second.ok());
    QCOMPARE(second.origin, ThumbnailOrigin::Cache);
    QCOMPARE(second.reason, first.reason);

    // Once the file is a picture, it is tried again.
    QFile::remove(broken);
    // The file is replaced by a real picture and its time moved ahead, so it no longer matches the
    // record.
    f.sandbox.addImage(QStringLiteral("bad.jpg"), QSize(30, 20));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                             QFileDevice::FileModificationTime));
    file.close();
    const Thumbnail mended = MakeThumbnail(broken, f.cache);
    QVERIFY2(mended.ok(), qPrintable(mended.reason));
    QCOMPARE(mended.origin, ThumbnailOrigin::Decoded);
}

void TestThumbnailCache::filesInsideTheCacheAreNotCached() {
    Fixture f;
    // A picture placed inside the cache itself, named like a thumbnail.
    QVERIFY(QDir().mkpath(f.cache.largeFolder()));
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString inside = f.cache.largeFolder() + QStringLiteral("/0123.png");
    QVERIFY(picture.save(inside));

    const Thumbnail made = MakeThumbnail(inside, f.cache);
    QVERIFY2(made.ok(), qPrintable(made.reason));
    // It is decoded, but nothing is written for it: the cache holds only that file.
    QCOMPARE(FilesUnder(f.cache.root()), QStringList{inside});
    QVERIFY(f.cache.covers(inside));
    QVERIFY(f.cache.covers(f.cache.root()));
    // A sibling folder whose name merely begins with the root's is not covered, so a plain
    // string-prefix test would be wrong here.
    QVERIFY(!f.cache.covers(f.cache.root() + QStringLiteral("-other/a.png")));
    // A file inside the cache gives no original.
    QVERIFY(!f.cache.originalOf(inside));

    // A cache whose root is given through a link (~/.cache often is one) still knows its files.
    const QString link = f.sandbox.pathOf(QStringLiteral("link"));
    QVERIFY(QFile::link(f.cache.root(), link));
    // The cache built on the link's path still recognises the file by its real path.
    QVERIFY(ThumbnailCache(link).covers(inside));
    QVERIFY(!ThumbnailCache(link).originalOf(inside));
}

void TestThumbnailCache::cellFromTheCacheFollowsTheGeometry_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("cached");
    QTest::newRow("3000x1000 on a canvas") << QSize(3000, 1000) << true;
    QTest::newRow("1000x3000 on a canvas") << QSize(1000, 3000) << true;
    // Rows on either side of a 1.8 ratio check that the cached cell follows ThumbnailGeometryFor
    // at that boundary as well.
    QTest::newRow("ratio exactly 1.8") << QSize(1800, 1000) << true;
    QTest::newRow("just below 1.8") << QSize(1790, 1000) << true;
    QTest::newRow("portrait photo") << QSize(900, 1200) << true;
    QTest::newRow("strip") << QSize(30000, 40) << true;
    // Under a megapixel the decode is as cheap as the cache: such pictures are not written.
    QTest::newRow("small: 300x100") << QSize(300, 100) << false;
    QTest::newRow("tiny, enlarged") << QSize(20, 15) << false;
}

void TestThumbnailCache::cellFromTheCacheFollowsTheGeometry() {
    QFETCH(QSize, size);
    QFETCH(bool, cached);
    Fixture f;
    const QString original = f.sandbox.addImage(QStringLiteral("a.png"), size, Qt::red);
    const ThumbnailGeometry geometry = ThumbnailGeometryFor(size);
    // Two calls: the first always decodes; the second reads the cache only for pictures large
    // enough to be written.
    for (const ThumbnailOrigin origin :
         {ThumbnailOrigin::Decoded, cached ? ThumbnailOrigin::Cache : ThumbnailOrigin::Decoded}) {
        const Thumbnail made = MakeThumbnail(original, f.cache);
        QVERIFY2(made.ok(), qPrintable(made.reason));
        QCOMPARE(made.origin, origin);
        // Checked after each call, so a small picture never gets a file, not even on the first
        // call.
        QCOMPARE(QFileInfo::exists(f.largePathOf(original)), cached);
        QCOMPARE(made.picture.size(), geometry.canvasSize);
        // Where the scaled picture sits inside the canvas; its centre must be the original's red.
        const QRect image(geometry.offset, geometry.scaledSize);
        QVERIFY(IsNear(made.picture.pixel(image.center()), Qt::red));
        if (geometry.hasCanvas) {
            // Samples halfway into whichever margin the offset creates, at 70 along the other
            // axis, where the canvas must be white.
            const QPoint outside = geometry.offset.x() > 0 ? QPoint(geometry.offset.x() / 2, 70)
                                                           : QPoint(70, geometry.offset.y() / 2);
            QVERIFY(IsNear(made.picture.pixel(outside), Qt::white));
        }
    }
}

}  // namespace lorvane

// No GUI application is needed: QImage and QProcess work without a display.
QTEST_GUILESS_MAIN(lorvane::TestThumbnailCache)
#include "tst_thumbnail_cache.moc"
