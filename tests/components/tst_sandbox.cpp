/*
 * Checks the out-of-process decoder against the in-process handlers. Each case builds a
 * SandboxedDecoder around a helper program from LORVANE_DECODER_DIR and decodes sample bytes
 * through it. Results are compared with the same handler run here, and the pixels and failure
 * reasons must match. The "lorvane-decoder-test" helper is fed "LORVANE-TEST ..." inputs that, per
 * the row names, make it crash, hang, allocate or try forbidden actions. HelperPid is read before
 * and after each decode to tell whether the helper was kept, dropped (0) or replaced by a new
 * process.
 */
#include <linux/landlock.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include "TestImages.h"
#include "components/ImageCodecs.h"
#include "components/formats/FormatRegistry.h"
#include "components/sandbox/SandboxedDecoder.h"

using namespace lorvane;
using namespace std::chrono_literals;

namespace {

// The exact reason a caller gets when the helper dies or is stopped by a limit, compared in
// misbehavingHelperEndsCleanly.
const QString kDamaged = QStringLiteral("The file is truncated or damaged");

QString helper(const char* name) {
    // LORVANE_DECODER_DIR must be a string literal, since it is joined to "/" at compile time
    // before the name is appended.
    return QStringLiteral(LORVANE_DECODER_DIR "/") + QLatin1String(name);
}

// A small file of the format: written by its own handler, or for the types we do not write, the
// tiny picture the helper warms up with.
QByteArray sample(ImageFormat format) {
    // Formats the handler can encode give a 37x23 quadrant picture, the size
    // decodesFromSeveralThreads checks. The others read a resource named by the lower-cased
    // handler name, and a missing resource gives an empty array.
    const FormatHandler* handler = FindHandler(format);
    if (handler->canEncode()) {
        return handler->encode(testimages::quadrants(37, 23)).bytes;
    }
    QFile file(QStringLiteral(":/lorvane/warmup/tiny.") +
               QString::fromLatin1(handler->name()).toLower());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

DecodedImage inProcess(const QByteArray& data, ImageFormat format) {
    // The reference result: the same handler run in this process, which every sandboxed result is
    // compared against.
    return DecodeWithHandler(*FindHandler(format), data);
}

}  // namespace

class TestSandbox : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samePixelsAsInProcess_data() {
        // Rows carry the format as an int, cast back with ImageFormat(format) in the test.
        QTest::addColumn<int>("format");
        QTest::newRow("psd") << int(ImageFormat::Psd);
        QTest::newRow("pcx") << int(ImageFormat::Pcx);
        QTest::newRow("wmf") << int(ImageFormat::Wmf);
        QTest::newRow("emf") << int(ImageFormat::Emf);
        QTest::newRow("heif") << int(ImageFormat::Heif);
        QTest::newRow("avif") << int(ImageFormat::Avif);
        QTest::newRow("jxl") << int(ImageFormat::Jxl);
        QTest::newRow("webp") << int(ImageFormat::Webp);
    }
    void samePixelsAsInProcess() {
        QFETCH(int, format);
        const QByteArray bytes = sample(ImageFormat(format));
        // An empty sample means the resource or encoder gave nothing, so the test stops before
        // comparing two decodes of nothing.
        QVERIFY(!bytes.isEmpty());
        const DecodedImage local = inProcess(bytes, ImageFormat(format));
        QVERIFY2(local.ok(), qPrintable(local.reason));
        SandboxedDecoder sandbox(helper("lorvane-decoder"));
        const DecodedImage remote = sandbox.Decode(bytes, ImageFormat(format));
        QVERIFY2(remote.ok(), qPrintable(remote.reason));
        QCOMPARE(remote.frames.size(), local.frames.size());
        // The pixel format is compared on its own first, so a format difference is reported as
        // such rather than as a pixel mismatch.
        QCOMPARE(remote.frames.first().format(), local.frames.first().format());
        QCOMPARE(remote.frames.first(), local.frames.first());
        QCOMPARE(remote.bitsPerPixel, local.bitsPerPixel);
        // The helper must also report the format it was asked to decode.
        QCOMPARE(int(remote.format), format);
    }

    // The codec layer's reasons cross the process boundary unchanged.
    void failuresKeepTheirReason_data() {
        // Each row is a valid file cut short, or filler bytes, so that both paths fail and their
        // reason texts can be compared.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("format");
        QByteArray psd = sample(ImageFormat::Psd);
        // Only the first 40 bytes of a valid PSD are kept.
        QTest::newRow("cut psd") << psd.left(40) << int(ImageFormat::Psd);
        QTest::newRow("garbage emf") << QByteArray(300, 'x') << int(ImageFormat::Emf);
        QTest::newRow("garbage wmf") << QByteArray(300, '\x01') << int(ImageFormat::Wmf);
        QTest::newRow("cut heif") << sample(ImageFormat::Heif).left(300) << int(ImageFormat::Heif);
        QTest::newRow("cut avif") << sample(ImageFormat::Avif).left(200) << int(ImageFormat::Avif);
        QTest::newRow("cut jxl") << sample(ImageFormat::Jxl).left(20) << int(ImageFormat::Jxl);
        QTest::newRow("cut webp") << sample(ImageFormat::Webp).left(40) << int(ImageFormat::Webp);
    }
    void failuresKeepTheirReason() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, format);
        const DecodedImage local = inProcess(bytes, ImageFormat(format));
        QVERIFY(!local.ok());
        SandboxedDecoder sandbox(helper("lorvane-decoder"));
        const DecodedImage remote = sandbox.Decode(bytes, ImageFormat(format));
        QVERIFY(!remote.ok());
        // The reason text must be identical, so the codec's wording survives the trip through the
        // helper.
        QCOMPARE(remote.reason, local.reason);
        QVERIFY(remote.frames.isEmpty());
        // A failed decode does not cost the helper.
        const qint64 pid = sandbox.HelperPid();
        QVERIFY(sandbox.Decode(sample(ImageFormat::Psd), ImageFormat::Psd).ok());
        QCOMPARE(sandbox.HelperPid(), pid);
    }

    void helperIsReused() {
        SandboxedDecoder sandbox(helper("lorvane-decoder"));
        // The helper starts lazily: the pid is 0 before the first decode, positive after it, and
        // unchanged across three different formats.
        QCOMPARE(sandbox.HelperPid(), 0);
        QVERIFY(sandbox.Decode(sample(ImageFormat::Psd), ImageFormat::Psd).ok());
        const qint64 pid = sandbox.HelperPid();
        QVERIFY(pid > 0);
        QVERIFY(sandbox.Decode(sample(ImageFormat::Wmf), ImageFormat::Wmf).ok());
        QVERIFY(sandbox.Decode(sample(ImageFormat::Emf), ImageFormat::Emf).ok());
        QCOMPARE(sandbox.HelperPid(), pid);
    }

    // A helper that crashes, spins, sleeps or eats memory costs that file only: the caller gets
    // the damaged-file reason within the limits and the next file decodes in a new helper.
    void misbehavingHelperEndsCleanly_data() {
        QTest::addColumn<QByteArray>("input");
        // wallMs is both the decoder's wall-clock limit and, plus 5000 ms of slack, the most the
        // test waits for the bad decode.
        QTest::addColumn<int>("wallMs");
        QTest::newRow("crash") << QByteArray("LORVANE-TEST crash") << 60000;
        QTest::newRow("endless loop, stopped by the CPU limit")
            << QByteArray("LORVANE-TEST spin") << 60000;
        QTest::newRow("waits forever, stopped by the wall clock")
            << QByteArray("LORVANE-TEST sleep") << 1500;
        QTest::newRow("allocates without end, stopped by the memory limit")
            << QByteArray("LORVANE-TEST allocate") << 60000;
    }
    void misbehavingHelperEndsCleanly() {
        QFETCH(QByteArray, input);
        QFETCH(int, wallMs);
#if defined(__SANITIZE_ADDRESS__)
        // Address-sanitizer builds skip only the allocation row, because that row depends on the
        // memory limit.
        if (input.endsWith("allocate")) {
            QSKIP("a sanitizer build of the helper runs without its address-space limit");
        }
#endif
        SandboxedDecoder::Limits limits;
        // 1 << 30 bytes is 1 GiB.
        limits.memoryBytes = qint64(1) << 30;
        limits.cpuSeconds = 1;
        limits.wallClock = std::chrono::milliseconds(wallMs);
        SandboxedDecoder sandbox(helper("lorvane-decoder-test"), limits);
        // A good decode first, so that a helper exists and its pid can be compared with the
        // replacement's.
        QVERIFY(sandbox.Decode(sample(ImageFormat::Psd), ImageFormat::Psd).ok());
        const qint64 first = sandbox.HelperPid();

        QElapsedTimer timer;
        timer.start();
        const DecodedImage bad = sandbox.Decode(input, ImageFormat::Psd);
        QCOMPARE(bad.reason, kDamaged);
        QVERIFY(bad.frames.isEmpty());
        QVERIFY(timer.elapsed() < wallMs + 5000);
        // Pid 0 shows the misbehaving helper was dropped rather than kept for the next file.
        QCOMPARE(sandbox.HelperPid(), 0);

        const DecodedImage next = sandbox.Decode(sample(ImageFormat::Wmf), ImageFormat::Wmf);
        QVERIFY2(next.ok(), qPrintable(next.reason));
        // The next file is decoded by a new process, not by the one that misbehaved.
        QVERIFY(sandbox.HelperPid() != first);
    }

    void lockedDownHelperCannotOpenFiles_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("read a file") << QByteArray("LORVANE-TEST open");
        QTest::newRow("create a file") << QByteArray("LORVANE-TEST create");
        QTest::newRow("open a network socket") << QByteArray("LORVANE-TEST socket");
    }
    void lockedDownHelperCannotOpenFiles() {
        QFETCH(QByteArray, input);
        SandboxedDecoder sandbox(helper("lorvane-decoder-test"));
        const DecodedImage result = sandbox.Decode(input, ImageFormat::Psd);
        // Only the "refused: " prefix is fixed; the rest of the reason text is printed on failure
        // but not checked.
        QVERIFY2(result.reason.startsWith(QLatin1String("refused: ")), qPrintable(result.reason));
    }

    // Fonts may be read (the kernel willing: Landlock) and nothing else; none may be written, and
    // no program started; a refused start costs the helper nothing.
    void lockedDownHelperReadsFontsOnly_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("allowed");
        // With the version flag, the Landlock create-ruleset call returns the ABI version (1 or
        // more) where the kernel supports it and a negative value otherwise. Reading a font is
        // therefore expected to work only on such kernels.
        const bool landlock = ::syscall(SYS_landlock_create_ruleset, nullptr, 0,
                                        LANDLOCK_CREATE_RULESET_VERSION) >= 1;
        QTest::newRow("read a font file") << QByteArray("LORVANE-TEST read font") << landlock;
        QTest::newRow("write a font file") << QByteArray("LORVANE-TEST write font") << false;
        QTest::newRow("start a program") << QByteArray("LORVANE-TEST run") << false;
    }
    void lockedDownHelperReadsFontsOnly() {
        QFETCH(QByteArray, input);
        QFETCH(bool, allowed);
        SandboxedDecoder sandbox(helper("lorvane-decoder-test"));
        const DecodedImage result = sandbox.Decode(input, ImageFormat::Psd);
        if (allowed) {
            // "opened" is the reason the test helper reports when its read was allowed.
            QCOMPARE(result.reason, QStringLiteral("opened"));
        } else {
            QVERIFY2(result.reason.startsWith(QLatin1String("refused: ")),
                     qPrintable(result.reason));
        }
        // Whether the action was allowed or refused, the same helper must go on to decode a PSD.
        const qint64 pid = sandbox.HelperPid();
        QVERIFY(sandbox.Decode(sample(ImageFormat::Psd), ImageFormat::Psd).ok());
        QCOMPARE(sandbox.HelperPid(), pid);
    }

    void decodesFromSeveralThreads() {
        // Eight decodes on up to four pool threads share one SandboxedDecoder. blockingMapped
        // returns results in input order, so success for all rows is a list of eight trues.
        SandboxedDecoder sandbox(helper("lorvane-decoder"));
        const QList<int> formats = {int(ImageFormat::Psd), int(ImageFormat::Wmf),
                                    int(ImageFormat::Emf), int(ImageFormat::Pcx),
                                    int(ImageFormat::Psd), int(ImageFormat::Wmf),
                                    int(ImageFormat::Emf), int(ImageFormat::Pcx)};
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        const QList<bool> done =
            QtConcurrent::blockingMapped(&pool, formats, [&sandbox](int format) {
                const DecodedImage image =
                    sandbox.Decode(sample(ImageFormat(format)), ImageFormat(format));
                // Each result must succeed and keep the 37x23 size of the encoded sample.
                return image.ok() && image.frames.first().size() == QSize(37, 23);
            });
        QCOMPARE(done, QList<bool>(formats.size(), true));
    }

    // The codec layer itself goes through the helper beside the program.
    void decodeImageFileUsesTheHelper() {
        // Shared() is the process-wide decoder; its helper must be found next to the program
        // before DecodeImageFile is tried.
        QVERIFY(SandboxedDecoder::Shared().Available());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.psd"));
        QVERIFY(testimages::writeFile(file, sample(ImageFormat::Psd)));
        const DecodedImage image = DecodeImageFile(file);
        QVERIFY2(image.ok(), qPrintable(image.reason));
        // A positive pid on the shared decoder after DecodeImageFile shows the file went through
        // its helper.
        QVERIFY(SandboxedDecoder::Shared().HelperPid() > 0);
    }
};

QTEST_MAIN(TestSandbox)
#include "tst_sandbox.moc"
