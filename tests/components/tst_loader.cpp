/*
 * Tests an image loader that decodes files on worker threads in order of purpose urgency, keeps
 * decodes made ahead for later synchronous load() calls, and answers ticketed requests through its
 * loaded signal. A recording decoder goes in through the loader's options, so each test can see
 * which file was decoded, with what size cap, on which thread and in what order. The recorder can
 * also hold worker decodes on a semaphore, so queues reach a known state before they are checked.
 * main() builds one loader before the application object exists. The test slots then run in
 * declaration order, with the quitting test kept last.
 */
#include <QGuiApplication>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include "TestImages.h"
#include "components/ImageCodecs.h"
#include "components/ImageDocument.h"
#include "components/ImageLoader.h"

using namespace lorvane;
namespace ti = testimages;

namespace {

// Decides which files go to the picture decoder: a case-insensitive ".ico" suffix, so "APP.ICO"
// matches and "icon.png" does not.
bool isIcon(const QString& path) {
    return path.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive);
}

// Records every decode (file, size asked for, thread) in the order they start, and can hold
// decodes on worker threads back until the test lets them go; decodes on the test's own thread
// always run.
class RecordingDecoder {
public:
    // One entry per decode, appended when the decode starts; the thread lets a test tell a worker
    // decode from one run on the test thread.
    struct Call {
        QString path;
        QSize maxSize;
        QThread* thread = nullptr;
    };

    // Each call is recorded under the mutex before any waiting, so total() counts a decode as soon
    // as it begins, even while it is held at the gate; tests rely on this to learn that N workers
    // are busy. The lambda captures this, so the recorder must outlive every loader given its
    // options; each test declares the recorder before the loader, so the loader is destroyed
    // first.
    ImageLoader::Decoder decoder() {
        return [this](const QString& path, QSize maxSize) {
            {
                QMutexLocker lock(&m_mutex);
                m_calls.append({path, maxSize, QThread::currentThread()});
            }
            // Only worker threads consult the gate, so a decode that load() runs on the test
            // thread passes straight through instead of blocking the thread that would release it.
            const bool worker = QThread::currentThread() != m_testThread;
            // The wait is bounded at 10 seconds; on timeout the decode returns no frames and a
            // reason, so a forgotten release ends as a failed image rather than a hang. m_finished
            // is not counted in that case.
            if (worker && m_gated && !m_gate.tryAcquire(1, 10000)) {
                DecodedImage timedOut;
                timedOut.reason = QStringLiteral("gate timeout");
                return timedOut;
            }
            DecodedImage decoded = DecodeImageFile(path, maxSize);
            // Counts decodes that got past the gate and returned from DecodeImageFile. main()
            // polls it to know the early decodes are done, not merely started.
            ++m_finished;
            return decoded;
        };
    }
    // Picture-loader calls are kept in their own list and are never gated, so files routed there
    // never show up in order() or total().
    ImageLoader::PictureDecoder pictureDecoder() {
        return [this](const QString& path) {
            {
                QMutexLocker lock(&m_mutex);
                m_pictureCalls.append(path);
            }
            return LoadPicture(path);
        };
    }

    // Builds loader options around this recorder: the worker count, the cap on held bytes, both
    // recording decoders, and isIcon as the routing test.
    ImageLoader::Options options(int threads = 1, qint64 maxBytes = ImageLoader::kDefaultMaxBytes) {
        ImageLoader::Options options;
        options.threads = threads;
        options.maxBytes = maxBytes;
        options.decoder = decoder();
        options.pictureDecoder = pictureDecoder();
        options.usesPictureLoader = isIcon;
        return options;
    }

    // Must be called before the loader gets work; otherwise a worker may start and finish a decode
    // ungated.
    void holdWorkers() { m_gated = true; }
    // Lets `count` held decodes go on. Permits left over accumulate, so a release with no decode
    // waiting lets the next worker decode through at once.
    void release(int count = 1) { m_gate.release(count); }
    // Clears the flag first, so later decodes skip the gate. It then posts 1000 permits for those
    // already waiting, including one that read the flag as set just before it was cleared.
    void releaseAll() {
        m_gated = false;
        m_gate.release(1000);
    }
    // Atomic read without the mutex; it can trail total() while decodes are still in progress.
    int finished() const { return m_finished; }

    QStringList order() const {
        QMutexLocker lock(&m_mutex);
        QStringList paths;
        for (const Call& call : m_calls) {
            paths.append(call.path);
        }
        return paths;
    }
    int total() const {
        QMutexLocker lock(&m_mutex);
        return int(m_calls.size());
    }
    // Counts exact path matches over a fresh copy of the whole record.
    int count(const QString& path) const { return int(order().count(path)); }
    // Returns the first recorded call for the path, so a file decoded twice reports its first
    // decode. With no call it returns a default Call whose thread is null.
    Call callOf(const QString& path) const {
        QMutexLocker lock(&m_mutex);
        for (const Call& call : m_calls) {
            if (call.path == path) {
                return call;
            }
        }
        return {};
    }
    QStringList pictureCalls() const {
        QMutexLocker lock(&m_mutex);
        return m_pictureCalls;
    }

private:
    // Fixed when the recorder is built, so it must be built on the thread that later calls load().
    // In main() that is the main thread, which also runs the tests.
    QThread* const m_testThread = QThread::currentThread();
    // Mutable so the const readers can lock it; it guards both lists, which worker threads append
    // to.
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    QStringList m_pictureCalls;
    // Atomics because workers read these while the test thread writes them.
    std::atomic<bool> m_gated{false};
    std::atomic<int> m_finished{0};
    // Starts with no permits, so every gated worker decode waits for an explicit release.
    QSemaphore m_gate;
};

// Made by main() before the application object, as the program makes its loader for the photo
// named on the command line.
struct EarlyStart {
    // Holds the two early files, so they outlast the test run and are removed with `early` at the
    // end of main().
    QTemporaryDir dir;
    QString photo;
    QString thumbnail;
    RecordingDecoder recorder;
    // Declared after the recorder, so the recorder outlives it; main() still resets it explicitly
    // after the tests, while the application object exists.
    std::unique_ptr<ImageLoader> loader;
    ImageLoader::Ticket ticket = 0;
};
// Lets the test slot reach what main() built before the application object.
EarlyStart* g_early = nullptr;

// A request with no post-step and no decoder of its own; an empty maxSize is passed through
// unchanged.
ImageLoader::Request asked(const QString& path, LoadPurpose purpose, QSize maxSize = {}) {
    ImageLoader::Request request;
    request.path = path;
    request.purpose = purpose;
    request.maxSize = maxSize;
    return request;
}

// Polls without running this thread's event loop, so that nothing posted to it is delivered.
template <typename Condition>
bool waitWithoutEvents(Condition condition) {
    // Up to 1000 polls 10 ms apart, about 10 seconds, then one last check. msleep blocks without
    // spinning events, so queued signals and timers on this thread stay queued.
    for (int i = 0; i < 1000; ++i) {
        if (condition()) {
            return true;
        }
        QThread::msleep(10);
    }
    return condition();
}

}  // namespace

// Q_OBJECT and the moc include at the end make the private slots test functions; QTest runs them
// in the order they are declared.
class LoaderTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests. Each test uses its own file prefix, so tests do not see each other's
    // files, except where a test rewrites its own file on purpose.
    QTemporaryDir m_dir;
    // Overwrites any existing file of that name, which the rewrite tests need. qFatal ends the
    // whole run, since no later check would mean anything without the file.
    QString write(const QString& name, const QImage& image, const char* format = "png") {
        QString file = m_dir.filePath(name);
        if (!ti::writeFile(file, ti::encode(image, format))) {
            qFatal("cannot write %s", qPrintable(file));
        }
        return file;
    }
    // ("wish", 4) gives wish0.png to wish3.png. Each is the same 8x8 image, so each is 8*8*4 = 256
    // bytes when held at four bytes per pixel.
    QStringList writeMany(const QString& prefix, int count) {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            files.append(write(QStringLiteral("%1%2.png").arg(prefix).arg(i), ti::quadrants(8, 8)));
        }
        return files;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Priorities
    void purposesAreServedMostUrgentFirst();
    void visibleThumbnailAfterTenOthersIsServedFirst();
    void aRequestMovedToAnotherPurposeKeepsItsAgeThere();

    // Requests
    void requestCarriesAReducedSizeAndAPostStepRunOnTheWorker();
    void requestWithADecoderOfItsOwnDecodesNothingElse();
    void cancelledRequestIsNeverAnswered_data();
    void cancelledRequestIsNeverAnswered();

    // Held files: wishes, superseding, the cap, file stamps
    void loadTakesAFileDecodedAheadWithoutDecodingAgain();
    void loadDecodesAWaitingFileAtOnceOnItsOwnThread();
    void loadWaitsForADecodeUnderWayWhileEventsRun();
    void wishesMadeDuringAWaitLeaveTheAwaitedDecodeIntact();
    void aNewWishDropsWhatIsNoLongerWanted();
    void heldBytesStayUnderTheCap();
    void theFileShownOutlastsTheWishes();
    void aWithdrawnPurposeLetsGoOfWhatItShowsAndWished();
    void aOneOffDecodeLeavesWhatIsHeldAsItWas();
    void fileChangedOnDiskIsDecodedAgain();
    void fileRewrittenWhileBeingDecodedIsDecodedAgain();
    void decodesAheadCarryAScreenSizedCopy();

    // What is on screen is painted first
    void nothingLessUrgentStartsBeforeTheShownFileIsPainted();
    void withoutAPaintLessUrgentWorkStartsAfterAMoment();
    void thePreviewHoldsBackOnlyWhatRanksBelowIt();

    // Picture loader
    void pictureLoaderFilesAreRoutedToIt();
    void documentTakesWhatTheLoaderMade();

    // Re-entry
    void aLoadWhileWaitingIsTurnedAwayAndLoadsNothing();

    // Start-up and end
    void loaderMadeBeforeTheApplicationServesItsFirstRequest();
    void stoppedLoaderStillLoadsButStartsNothing();
    // Last: the application quits in it, which ends every event loop after it.
    void aWaitCutShortByQuittingStillGivesTheImage();
};

// One held worker is busy with files[5], so the five later requests all stay queued. They are
// asked least urgent first, yet the queue must read files[0..4]: OnScreen, Neighbour,
// VisibleThumbnail, Preview, OtherThumbnail.
void LoaderTest::purposesAreServedMostUrgentFirst() {
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(1));
    const QStringList files = writeMany(QStringLiteral("purpose"), 6);
    loader.request(asked(files.at(5), LoadPurpose::OtherThumbnail));  // occupies the worker
    // Waits until the worker has picked up files[5], so that file is not part of the queue checked
    // below.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 1, 10000);
    // Asked least urgent first.
    loader.request(asked(files.at(4), LoadPurpose::OtherThumbnail));
    loader.request(asked(files.at(3), LoadPurpose::Preview));
    loader.request(asked(files.at(2), LoadPurpose::VisibleThumbnail));
    loader.want(LoadPurpose::Neighbour, {files.at(1)});
    loader.want(LoadPurpose::OnScreen, {files.at(0)});
    // want() for OnScreen and Neighbour queues a decode just as request() does; both kinds share
    // one queue ordered by purpose.
    QCOMPARE(loader.queuedPaths(), files.mid(0, 5));
    recorder.releaseAll();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 6, 10000);
    // The record starts with the decode that was already running, then follows the queue order,
    // not the order in which work was asked for.
    QCOMPARE(recorder.order(), QStringList{files.at(5)} + files.mid(0, 5));
}

void LoaderTest::visibleThumbnailAfterTenOthersIsServedFirst() {
    RecordingDecoder recorder;
    recorder.holdWorkers();
    // As many workers as the program has on this machine's two cores.
    ImageLoader loader(recorder.options(2));
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    const QStringList others = writeMany(QStringLiteral("other"), 10);
    QList<ImageLoader::Ticket> otherTickets;
    for (const QString& file : others) {
        otherTickets.append(loader.request(asked(file, LoadPurpose::OtherThumbnail, {32, 32})));
    }
    // Ten requests, two workers: the first two are held at the gate and eight still wait when the
    // visible thumbnail is asked for.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 2, 10000);  // both workers busy
    const QString visible = write(QStringLiteral("visible.png"), ti::quadrants(8, 8));
    const ImageLoader::Ticket visibleTicket =
        loader.request(asked(visible, LoadPurpose::VisibleThumbnail, {32, 32}));

    // The first worker to come free takes the visible thumbnail, ahead of the eight others
    // still waiting.
    recorder.release(1);
    // A third recorded decode means the freed worker took the next job; index 2 of the record is
    // that job.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 3, 10000);
    QCOMPARE(recorder.order().at(2), visible);
    recorder.releaseAll();
    // 11 answers, ten others and the visible one. Sorting both ticket lists checks that each
    // ticket is answered exactly once, in any order.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 11, 10000);
    QList<ImageLoader::Ticket> answered;
    for (const QList<QVariant>& answer : std::as_const(loaded)) {
        answered.append(answer.at(0).value<ImageLoader::Ticket>());
    }
    std::sort(answered.begin(), answered.end());
    QList<ImageLoader::Ticket> asked = otherTickets;
    asked.append(visibleTicket);
    std::sort(asked.begin(), asked.end());
    QCOMPARE(answered, asked);
}

// Moving a request keeps its original age within the new purpose. The two requests moved into
// VisibleThumbnail land in the order they were first asked (files[1] before files[2]), ahead of
// the younger files[5]. files[4], moved out, goes behind the older files[3].
void LoaderTest::aRequestMovedToAnotherPurposeKeepsItsAgeThere() {
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(1));
    const QStringList files = writeMany(QStringLiteral("scroll"), 6);
    loader.request(asked(files.at(0), LoadPurpose::OtherThumbnail));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 1, 10000);
    QList<ImageLoader::Ticket> tickets;
    for (const QString& file : files.mid(1, 3)) {
        tickets.append(loader.request(asked(file, LoadPurpose::OtherThumbnail)));
    }
    const ImageLoader::Ticket shown =
        loader.request(asked(files.at(4), LoadPurpose::VisibleThumbnail));
    const ImageLoader::Ticket alsoShown =
        loader.request(asked(files.at(5), LoadPurpose::VisibleThumbnail));
    // The user scrolls: item 4 leaves the screen, items 2 and 1 come into it (in that order).
    loader.setPurpose(shown, LoadPurpose::OtherThumbnail);
    loader.setPurpose(tickets.at(1), LoadPurpose::VisibleThumbnail);
    loader.setPurpose(tickets.at(0), LoadPurpose::VisibleThumbnail);
    Q_UNUSED(alsoShown);
    QCOMPARE(loader.queuedPaths(),
             (QStringList{files.at(1), files.at(2), files.at(5), files.at(3), files.at(4)}));
    recorder.releaseAll();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 6, 10000);
    QCOMPARE(recorder.order().mid(1),
             (QStringList{files.at(1), files.at(2), files.at(5), files.at(3), files.at(4)}));
}

// A request's maxSize reaches the decoder as given, and its post-step replaces the decoded image
// with its own result before the answer is sent.
void LoaderTest::requestCarriesAReducedSizeAndAPostStepRunOnTheWorker() {
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1));
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    const QString file = write(QStringLiteral("photo.jpg"), ti::noise(400, 300), "jpg");
    // Atomic because the post-step writes it on a worker and the test reads it here after the
    // answer arrives.
    std::atomic<QThread*> stepThread{nullptr};
    ImageLoader::Request request = asked(file, LoadPurpose::VisibleThumbnail, {50, 50});
    request.postStep = [&stepThread](const LoadedImage& decoded) {
        stepThread = QThread::currentThread();
        // A cell of its own size, as the explorer composes its thumbnails.
        DecodedImage cell;
        QImage picture(140, 140, QImage::Format_RGB888);
        // White marks a successful decode reaching the post-step, so the pixel check below shows
        // the step saw an ok image.
        picture.fill(decoded.ok() ? Qt::white : Qt::black);
        cell.frames = {picture};
        return cell;
    };
    const ImageLoader::Ticket ticket = loader.request(request);
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.first().at(0).value<ImageLoader::Ticket>(), ticket);
    const auto answer = loaded.first().at(1).value<LoadedImage>();
    QVERIFY(answer.ok());
    QCOMPARE(answer.path, file);
    QCOMPARE(answer.purpose, LoadPurpose::VisibleThumbnail);
    QCOMPARE(answer.image->frames.first().size(), QSize(140, 140));
    QCOMPARE(answer.image->frames.first().pixelColor(0, 0), QColor(Qt::white));
    // The decoder got the request's 50x50 cap, while the answer carries the post-step's 140x140
    // cell.
    QCOMPARE(recorder.callOf(file).maxSize, QSize(50, 50));
    QVERIFY(stepThread.load() != nullptr);
    QVERIFY(stepThread.load() != QThread::currentThread());
    // Nothing is held for a request.
    QVERIFY(loader.heldPaths().isEmpty());

    // A file that fails reaches the post-step as a failure, and the answer says why.
    const QString broken = m_dir.filePath(QStringLiteral("broken.png"));
    // The bytes start like a PNG file but hold no image data, so the decode fails and the answer
    // must carry a reason.
    QVERIFY(ti::writeFile(broken, QByteArray("\x89PNG\r\n\x1a\n garbage", 17)));
    const ImageLoader::Ticket failed = loader.request(asked(broken, LoadPurpose::OtherThumbnail));
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.last().at(0).value<ImageLoader::Ticket>(), failed);
    const auto failure = loaded.last().at(1).value<LoadedImage>();
    QVERIFY(!failure.ok());
    QVERIFY(!failure.reason().isEmpty());
}

// A request's own decoder replaces both the recording decoder and the picture loader, even for an
// .ico file.
void LoaderTest::requestWithADecoderOfItsOwnDecodesNothingElse() {
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1));
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    const QString photo = write(QStringLiteral("cached.png"), ti::quadrants(8, 8));
    const QString icon = m_dir.filePath(QStringLiteral("cached.ico"));
    QVERIFY(ti::writeFile(icon, ti::icon({{16, 16}})));
    std::atomic<int> ownCalls{0};
    std::atomic<QThread*> ownThread{nullptr};
    // Answers with a blue frame exactly as large as the cap, so the size check below shows the
    // request's 14x10 reached this decoder.
    const auto own = [&](const QString&, QSize maxSize) {
        ++ownCalls;
        ownThread = QThread::currentThread();
        DecodedImage cell;
        cell.frames = {QImage(maxSize, QImage::Format_RGB888)};
        cell.frames.first().fill(Qt::blue);
        return cell;
    };
    for (const QString& file : {photo, icon}) {
        // Aggregate order is path, purpose, maxSize, then a fourth member left empty.
        ImageLoader::Request request{file, LoadPurpose::VisibleThumbnail, {14, 10}, {}};
        request.decoder = own;
        loader.request(request);
    }
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 10000);
    for (const QList<QVariant>& answer : std::as_const(loaded)) {
        const auto image = answer.at(1).value<LoadedImage>();
        QVERIFY(image.ok());
        QVERIFY(!image.viaPictureLoader);
        QCOMPARE(image.image->frames.first().size(), QSize(14, 10));
    }
    QCOMPARE(ownCalls.load(), 2);
    QVERIFY(ownThread.load() != QThread::currentThread());
    QCOMPARE(recorder.total(), 0);
    QVERIFY(recorder.pictureCalls().isEmpty());
}

// Each row names the stage a request has reached when it is cancelled.
void LoaderTest::cancelledRequestIsNeverAnswered_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("waiting for a worker") << "queued";
    QTest::newRow("being decoded") << "running";
    QTest::newRow("decoded, answer on its way") << "finished";
}

// One held worker and two Preview requests: the first is running, held at the gate, while the
// second waits in the queue.
void LoaderTest::cancelledRequestIsNeverAnswered() {
    QFETCH(QString, when);
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(1));
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    const QStringList files = writeMany(QStringLiteral("cancel") + when, 2);
    const ImageLoader::Ticket first = loader.request(asked(files.at(0), LoadPurpose::Preview));
    const ImageLoader::Ticket second = loader.request(asked(files.at(1), LoadPurpose::Preview));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 1, 10000);
    if (when == QLatin1String("queued")) {
        // The second request is cancelled while still queued: it must never be decoded, and only
        // the first is answered.
        loader.cancel(second);
        recorder.releaseAll();
        QVERIFY(loaded.wait(10000));
        // Gives a stray answer time to arrive before the count is checked; without the pause a
        // late answer would go unseen.
        QTest::qWait(50);
        QCOMPARE(recorder.count(files.at(1)), 0);
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().at(0).value<ImageLoader::Ticket>(), first);
        return;
    }
    if (when == QLatin1String("running")) {
        // Cancelled while its decode is held on the worker; once released, that result must be
        // dropped, and the second request is decoded and answered.
        loader.cancel(first);
        recorder.releaseAll();
    } else {
        // One permit lets the first decode finish. The worker then starts the second and is held
        // at the gate, which shows as total() == 2. The first answer has been posted here but not
        // yet delivered.
        recorder.release(1);
        // The worker is done with it (it took the next); its answer waits in this thread's
        // event queue, which must not run before the cancel.
        QVERIFY(waitWithoutEvents([&] { return recorder.total() == 2; }));
        loader.cancel(first);
        recorder.releaseAll();
    }
    QVERIFY(loaded.wait(10000));
    QTest::qWait(50);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(loaded.first().at(0).value<ImageLoader::Ticket>(), second);
}

// Two workers decode both files ahead of need. load() must hand over the held decode, now marked
// with the purpose it was asked for, with pixels equal to a direct decode.
void LoaderTest::loadTakesAFileDecodedAheadWithoutDecodingAgain() {
    const QString a = write(QStringLiteral("a.png"), ti::noise(64, 48, 1));
    const QString b = write(QStringLiteral("b.png"), ti::noise(64, 48, 2));
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(2));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    loader.want(LoadPurpose::Neighbour, {a, b});
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 2, 10000);
    QVERIFY(recorder.callOf(a).thread != QThread::currentThread());

    const LoadedImage taken = loader.load(a, LoadPurpose::OnScreen);
    QVERIFY(taken.ok());
    QCOMPARE(taken.purpose, LoadPurpose::OnScreen);
    QCOMPARE(taken.image->frames.first(), DecodeImageFile(a).frames.first());
    QCOMPARE(taken.image->format, ImageFormat::Png);
    // Asked again, in another order, still no second decode.
    loader.want(LoadPurpose::Neighbour, {b, a});
    QVERIFY(loader.load(b, LoadPurpose::OnScreen).ok());
    QVERIFY(loader.load(a, LoadPurpose::OnScreen).ok());
    QCOMPARE(recorder.total(), 2);

    // A file nobody wished for is decoded here and now.
    const QString other = write(QStringLiteral("other.png"), ti::quadrants(8, 8));
    QVERIFY(loader.load(other, LoadPurpose::OnScreen).ok());
    QCOMPARE(recorder.callOf(other).thread, QThread::currentThread());
}

// Both workers are held, so the wished file can only sit in the queue. load() must take it out of
// the queue and decode it on the test thread rather than wait behind the workers.
void LoaderTest::loadDecodesAWaitingFileAtOnceOnItsOwnThread() {
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(2));
    const QStringList busy = writeMany(QStringLiteral("busy"), 2);
    for (const QString& file : busy) {
        loader.request(asked(file, LoadPurpose::OtherThumbnail));
    }
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 2, 10000);  // every worker held
    const QString queued = write(QStringLiteral("queued.png"), ti::quadrants(10, 10));
    loader.want(LoadPurpose::Neighbour, {queued});
    QCOMPARE(loader.queuedPaths(), QStringList{queued});

    const LoadedImage taken = loader.load(queued, LoadPurpose::OnScreen);
    QVERIFY2(taken.ok(), qPrintable(taken.reason()));
    QCOMPARE(recorder.callOf(queued).thread, QThread::currentThread());
    QVERIFY(loader.queuedPaths().isEmpty());
    // Lets the two held decodes finish before the loader is destroyed, instead of each waiting out
    // the gate timeout.
    recorder.releaseAll();
}

// The only release comes from a zero-delay timer on this thread. It can fire only if load() spins
// this thread's event loop while it waits for the worker.
void LoaderTest::loadWaitsForADecodeUnderWayWhileEventsRun() {
    const QString file = write(QStringLiteral("slow.png"), ti::noise(64, 48, 4));
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(1));
    loader.want(LoadPurpose::Neighbour, {file});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(file), 1, 10000);  // running on the worker

    // Only this thread's event loop can let the decode finish: load() must keep it running.
    bool timerRan = false;
    bool waitingSeen = false;
    QTimer::singleShot(0, this, [&] {
        timerRan = true;
        // Seen from inside the wait, isWaiting() must be true; after load() returns it must be
        // false again.
        waitingSeen = loader.isWaiting();
        recorder.release(1);
    });
    const LoadedImage taken = loader.load(file, LoadPurpose::OnScreen);
    QVERIFY(timerRan);
    QVERIFY(waitingSeen);
    QVERIFY(!loader.isWaiting());
    QVERIFY2(taken.ok(), qPrintable(taken.reason()));
    // One decode in all: load() took the worker's result rather than decoding the file a second
    // time.
    QCOMPARE(recorder.count(file), 1);
}

// While load() waits, a timer adds 40 Preview wishes, so the loader's held records change under
// the wait. The awaited 64x48 image must still come back, not one of the 8x6 others.
void LoaderTest::wishesMadeDuringAWaitLeaveTheAwaitedDecodeIntact() {
    const QString file = write(QStringLiteral("awaited.png"), ti::noise(64, 48, 5));
    QStringList others;
    for (int i = 0; i < 40; ++i) {
        others << write(QStringLiteral("other%1.png").arg(i), ti::noise(8, 6, quint32(20 + i)));
    }
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(1));
    loader.want(LoadPurpose::Neighbour, {file});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(file), 1, 10000);

    // The window keeps working while the shown image is awaited: a preview names its own
    // neighbours, so the loader's records of what it holds grow and move.
    QTimer::singleShot(0, this, [&] {
        loader.want(LoadPurpose::Preview, others);
        recorder.release(1);
    });
    const LoadedImage taken = loader.load(file, LoadPurpose::OnScreen);
    QVERIFY2(taken.ok(), qPrintable(taken.reason()));
    QCOMPARE(taken.image->frames.first().size(), QSize(64, 48));
    // Lets the 40 queued wishes drain, since each would otherwise wait out the 10-second gate
    // timeout on the single worker.
    recorder.releaseAll();
}

// The first wish starts `running` on the held worker and queues `waiting` and `kept`. The second
// wish replaces the Neighbour list, dropping `waiting` from the queue, while `running` is already
// under way.
void LoaderTest::aNewWishDropsWhatIsNoLongerWanted() {
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(1));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    const QStringList files = writeMany(QStringLiteral("wish"), 4);
    const QString& running = files.at(0);
    const QString& waiting = files.at(1);
    const QString& kept = files.at(2);
    const QString& fresh = files.at(3);
    loader.want(LoadPurpose::Neighbour, {running, waiting, kept});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 1, 10000);

    // The user moved on: of the old neighbours only `kept` is still one.
    loader.want(LoadPurpose::Neighbour, {fresh, kept});
    // The wish list keeps the order given, but the queue puts `kept` first because it was queued
    // earlier than `fresh`.
    QCOMPARE(loader.wantedPaths(LoadPurpose::Neighbour), (QStringList{fresh, kept}));
    QCOMPARE(loader.queuedPaths(), (QStringList{kept, fresh}));
    recorder.releaseAll();
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 3, 10000);
    QCOMPARE(recorder.count(waiting), 0);
    QStringList held = loader.heldPaths();
    held.sort();
    // Three decodes finish (running, kept, fresh), yet `running` is not held, since no purpose
    // wants it any more.
    QCOMPARE(held, (QStringList{kept, fresh}));

    // Another purpose's wishes are its own.
    loader.want(LoadPurpose::Preview, {running});
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 4, 10000);
    QCOMPARE(loader.heldPaths().size(), 3);
    loader.want(LoadPurpose::Neighbour, {});
    QCOMPARE(loader.heldPaths(), QStringList{running});
    // Only `running` remains once Neighbour wishes for nothing: one 8x8 image at four bytes per
    // pixel, 256 bytes.
    QCOMPARE(loader.heldBytes(), qint64(8 * 8 * 4));
}

// Each 100x100 image takes 40000 bytes. The cap of 2.5 images is 100000 bytes, so two fit (80000)
// and a third would reach 120000.
void LoaderTest::heldBytesStayUnderTheCap() {
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files.append(
            write(QStringLiteral("cap%1.png").arg(i), ti::noise(100, 100, quint32(i + 1))));
    }
    const qint64 oneImage = qint64(100) * 100 * 4;
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(2, 2 * oneImage + oneImage / 2));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    loader.want(LoadPurpose::Neighbour, files);
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 4, 10000);
    QVERIFY(loader.heldBytes() <= loader.maxBytes());
    QStringList held = loader.heldPaths();
    held.sort();
    // The most wanted (first) files are the ones kept.
    QCOMPARE(held, files.mid(0, 2));

    // A file that alone exceeds the cap is not held, but load() still hands it over.
    ImageLoader tiny(recorder.options(1, oneImage / 2));
    const LoadedImage taken = tiny.load(files.at(2), LoadPurpose::OnScreen);
    QVERIFY(taken.ok());
    QCOMPARE(taken.image->frames.first().size(), QSize(100, 100));
    QCOMPARE(tiny.heldBytes(), 0);
}

// The cap is two 8x8 images, 512 bytes. settle() lets less urgent work start, as a paint would;
// without it the Neighbour wishes would wait.
void LoaderTest::theFileShownOutlastsTheWishes() {
    const QStringList files = writeMany(QStringLiteral("shown"), 3);
    const qint64 oneImage = qint64(8) * 8 * 4;
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1, 2 * oneImage));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    QVERIFY(loader.load(files.at(0), LoadPurpose::OnScreen).ok());
    loader.settle();
    loader.want(LoadPurpose::Neighbour, {files.at(1), files.at(2)});
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 2, 10000);
    // Room for two: the one on screen and the most wanted neighbour.
    QStringList held = loader.heldPaths();
    held.sort();
    // The file on screen keeps its place under the cap, so only the first neighbour fits and
    // files[2] is decoded but not kept.
    QCOMPARE(held, files.mid(0, 2));
    // Wishing for nothing more keeps the one shown.
    loader.want(LoadPurpose::Neighbour, {});
    QCOMPARE(loader.heldPaths(), QStringList{files.at(0)});
}

// Each purpose holds what it shows and what it wished for: OnScreen shows files[0], Preview shows
// files[1], Neighbour wishes files[2], Preview wishes files[3].
void LoaderTest::aWithdrawnPurposeLetsGoOfWhatItShowsAndWished() {
    const QStringList files = writeMany(QStringLiteral("withdrawn"), 4);
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    QVERIFY(loader.load(files.at(0), LoadPurpose::OnScreen).ok());
    QVERIFY(loader.load(files.at(1), LoadPurpose::Preview).ok());
    loader.settle();
    loader.want(LoadPurpose::Neighbour, {files.at(2)});
    loader.want(LoadPurpose::Preview, {files.at(3)});
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 2, 10000);
    QCOMPARE(loader.heldPaths().size(), 4);
    // The viewer is closed: the preview keeps its own.
    loader.withdraw(LoadPurpose::Neighbour);
    loader.withdraw(LoadPurpose::OnScreen);
    QStringList held = loader.heldPaths();
    held.sort();
    // Withdrawing Neighbour and OnScreen lets go of files[0] and files[2] and clears the Neighbour
    // wishes; only the Preview files stay.
    QCOMPARE(held, (QStringList{files.at(1), files.at(3)}));
    QVERIFY(loader.wantedPaths(LoadPurpose::Neighbour).isEmpty());
}

// decodeNow() returns the held copy when there is one; otherwise it decodes on the calling thread
// without changing what is held.
void LoaderTest::aOneOffDecodeLeavesWhatIsHeldAsItWas() {
    const QStringList files = writeMany(QStringLiteral("oneoff"), 2);
    const QString icon = m_dir.filePath(QStringLiteral("oneoff.ico"));
    QVERIFY(ti::writeFile(icon, ti::icon({{16, 16}, {48, 48}})));
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1));
    QVERIFY(loader.load(files.at(0), LoadPurpose::Preview).ok());
    // Held: taken as it is.
    QVERIFY(loader.decodeNow(files.at(0)).ok());
    // Still one decode of files[0]: the held copy was returned.
    QCOMPARE(recorder.count(files.at(0)), 1);
    // Not held: decoded here and not kept; picture-loader files go to the picture loader.
    QVERIFY(loader.decodeNow(files.at(1)).ok());
    QCOMPARE(recorder.callOf(files.at(1)).thread, QThread::currentThread());
    const LoadedImage picture = loader.decodeNow(icon);
    QVERIFY(picture.viaPictureLoader);
    // The icon carries 16x16 and 48x48 pictures, and the picture loader returns the larger.
    QCOMPARE(picture.image->frames.first().size(), QSize(48, 48));
    QCOMPARE(loader.heldPaths(), QStringList{files.at(0)});
    QVERIFY(!loader.decodeNow(m_dir.filePath(QStringLiteral("missing.png"))).ok());
}

// Decode count, traced: 1 ahead, 2 at the load after the first rewrite, 3 at the load after the
// second, 4 ahead after the third; the last load takes that held copy.
void LoaderTest::fileChangedOnDiskIsDecodedAgain() {
    const QString file = write(QStringLiteral("changing.png"), ti::quadrants(8, 8));
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    loader.want(LoadPurpose::Neighbour, {file});
    QVERIFY(decoded.wait(10000));

    write(QStringLiteral("changing.png"), ti::noise(30, 20));  // another size, another length
    const LoadedImage fresh = loader.load(file, LoadPurpose::OnScreen);
    QVERIFY(fresh.ok());
    QCOMPARE(fresh.image->frames.first().width(), 30);
    QCOMPARE(recorder.count(file), 2);

    // Shown, then changed again: the next load sees the change too.
    write(QStringLiteral("changing.png"), ti::noise(12, 20));
    QCOMPARE(loader.load(file, LoadPurpose::OnScreen).image->frames.first().width(), 12);

    // Wishing for it again after a change decodes the new contents ahead.
    write(QStringLiteral("changing.png"), ti::noise(14, 20));
    // The loads made this file the one shown; settle() lets the Neighbour wish start now instead
    // of waiting for a paint.
    loader.settle();
    loader.want(LoadPurpose::Neighbour, {file});
    QVERIFY(decoded.wait(10000));
    QCOMPARE(loader.load(file, LoadPurpose::OnScreen).image->frames.first().width(), 14);
    QCOMPARE(recorder.count(file), 4);
}

// No recorder here. The first decode signals that it has read the old file, then waits until a
// timer rewrites the file and lets it return. load() must notice the change and decode again.
void LoaderTest::fileRewrittenWhileBeingDecodedIsDecodedAgain() {
    const QString file = write(QStringLiteral("rewritten.png"), ti::quadrants(8, 8));
    QSemaphore decodedOld;
    QSemaphore mayReturn;
    std::atomic<int> decodes{0};
    ImageLoader::Options options;
    options.threads = 1;
    // The worker reads the old contents, and the file is rewritten before it hands them over.
    options.decoder = [&](const QString& path, QSize maxSize) {
        DecodedImage decoded = DecodeImageFile(path, maxSize);
        if (++decodes == 1) {
            decodedOld.release();
            // Bounded wait, so a missing release ends the decode after 10 seconds instead of
            // hanging.
            mayReturn.tryAcquire(1, 10000);
        }
        return decoded;
    };
    ImageLoader loader(options);
    loader.want(LoadPurpose::Neighbour, {file});
    QVERIFY(decodedOld.tryAcquire(1, 10000));
    // Runs inside load()'s wait, after the worker has read the old 8x8 contents but before it
    // hands them over.
    QTimer::singleShot(0, this, [&] {
        write(QStringLiteral("rewritten.png"), ti::noise(30, 20));
        mayReturn.release();
    });
    const LoadedImage taken = loader.load(file, LoadPurpose::OnScreen);
    QVERIFY(taken.ok());
    QCOMPARE(taken.image->frames.first().width(), 30);
    // Two decodes: the stale one on the worker, then one of the new 30-wide contents.
    QCOMPARE(decodes.load(), 2);
    // What is held now is the new contents.
    QCOMPARE(loader.load(file, LoadPurpose::OnScreen).image->frames.first().width(), 30);
    QCOMPARE(decodes.load(), 2);
}

// For a 160x100 display, the 400x300 image gets a copy scaled by max(160/400, 100/300) = 0.4,
// giving 160x120. That is at least as wide and as tall as the display in the image's own
// proportions.
void LoaderTest::decodesAheadCarryAScreenSizedCopy() {
    const QString big = write(QStringLiteral("big.png"), ti::noise(400, 300, 4));
    const QString small = write(QStringLiteral("small.png"), ti::noise(40, 30, 5));
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(2));
    loader.setDisplaySize(QSize(160, 100));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    loader.want(LoadPurpose::Neighbour, {big, small});
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 2, 10000);

    ImageDocument document;
    QVERIFY(document.Load(loader.load(big, LoadPurpose::OnScreen)).ok);
    // Covers the screen both ways, so that a fit to the width or to the height can use it.
    QCOMPARE(document.displayPreview().size(), QSize(160, 120));
    document.Rotate(90.0);
    // After a 90 degree turn the document offers no preview.
    QVERIFY(document.displayPreview().isNull());
    // An image smaller than the screen needs no copy; nor does a thumbnail.
    QVERIFY(document.Load(loader.load(small, LoadPurpose::OnScreen)).ok);
    QVERIFY(document.displayPreview().isNull());
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    loader.settle();
    // The same file asked as a thumbnail comes back with no preview copy.
    loader.request(asked(big, LoadPurpose::VisibleThumbnail));
    QVERIFY(loaded.wait(10000));
    QVERIFY(loaded.first().at(1).value<LoadedImage>().image->preview.isNull());
}

// load() of the shown file makes one decode, here. The Neighbour wishes and the thumbnail request
// are queued behind it but do not start until settle().
void LoaderTest::nothingLessUrgentStartsBeforeTheShownFileIsPainted() {
    const QStringList files = writeMany(QStringLiteral("paint"), 4);
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(2));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    QVERIFY(loader.load(files.at(0), LoadPurpose::OnScreen).ok());
    // The windows say at once what they want next; it waits for the paint.
    loader.want(LoadPurpose::Neighbour, {files.at(1), files.at(2)});
    loader.request(asked(files.at(3), LoadPurpose::VisibleThumbnail));
    QTest::qWait(50);
    QCOMPARE(recorder.total(), 1);
    // Queued in purpose order: the two neighbours, then the visible thumbnail.
    QCOMPARE(loader.queuedPaths(), files.mid(1, 3));
    // A neighbour asked for before the paint is decoded at once, here.
    QVERIFY(loader.load(files.at(2), LoadPurpose::OnScreen).ok());
    QCOMPARE(recorder.callOf(files.at(2)).thread, QThread::currentThread());

    loader.settle();
    // After settle(), only files[1] is left to decode ahead and files[3] to answer, both on a
    // worker.
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
    QVERIFY(recorder.callOf(files.at(1)).thread != QThread::currentThread());
}

// With no paint and no settle(), queued work must still start once the loader's fallback delay has
// passed. The wait allows ten times that delay.
void LoaderTest::withoutAPaintLessUrgentWorkStartsAfterAMoment() {
    const QStringList files = writeMany(QStringLiteral("nopaint"), 2);
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    QVERIFY(loader.load(files.at(0), LoadPurpose::OnScreen).ok());
    loader.want(LoadPurpose::Neighbour, {files.at(1)});
    // A hidden or minimised window never paints.
    QVERIFY(decoded.wait(10 * ImageLoader::kSettleFallbackMs));
    // The decoded signal's first argument is the path decoded.
    QCOMPARE(decoded.first().first().toString(), files.at(1));
}

// A Preview that is shown but not yet painted holds back OtherThumbnail work and its own wish, but
// not a VisibleThumbnail request, which ranks above Preview.
void LoaderTest::thePreviewHoldsBackOnlyWhatRanksBelowIt() {
    const QStringList files = writeMany(QStringLiteral("previewhold"), 4);
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1));
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    QVERIFY(loader.load(files.at(0), LoadPurpose::Preview).ok());
    const ImageLoader::Ticket other =
        loader.request(asked(files.at(1), LoadPurpose::OtherThumbnail));
    loader.want(LoadPurpose::Preview, {files.at(2)});
    const ImageLoader::Ticket visible =
        loader.request(asked(files.at(3), LoadPurpose::VisibleThumbnail));
    QVERIFY(loaded.wait(10000));
    // The visible thumbnail is decoded and answered first, while the other two stay queued,
    // Preview wish ahead of OtherThumbnail.
    QCOMPARE(loaded.first().at(0).value<ImageLoader::Ticket>(), visible);
    QCOMPARE(loader.queuedPaths(), (QStringList{files.at(2), files.at(1)}));
    loader.settle();
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 10000);
    QCOMPARE(loaded.last().at(0).value<ImageLoader::Ticket>(), other);
    // Index 0 of the record is files[0], decoded on this thread by load(); the worker order
    // follows.
    QCOMPARE(recorder.order().mid(1), (QStringList{files.at(3), files.at(2), files.at(1)}));
}

// Icons go to the picture decoder whether shown, wished for or requested; the png goes to the
// recording decoder.
void LoaderTest::pictureLoaderFilesAreRoutedToIt() {
    const QString icon = m_dir.filePath(QStringLiteral("app.ico"));
    QVERIFY(ti::writeFile(icon, ti::icon({{16, 16}, {32, 32}})));
    const QString png = write(QStringLiteral("plain.png"), ti::quadrants(8, 8));
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1));
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    QSignalSpy loaded(&loader, &ImageLoader::loaded);

    // Shown now, decoded ahead, and asked for with a post-step: all by the picture loader.
    const LoadedImage shown = loader.load(icon, LoadPurpose::OnScreen);
    QVERIFY(shown.ok());
    QVERIFY(shown.viaPictureLoader);
    QCOMPARE(shown.image->frames.size(), 1);
    QCOMPARE(shown.image->frames.first().size(), QSize(32, 32));  // the largest picture
    loader.settle();
    loader.want(LoadPurpose::Preview, {icon, png});
    // One decoded signal: the icon is held from the load above, so only the png is decoded ahead.
    QTRY_COMPARE_WITH_TIMEOUT(decoded.count(), 1, 10000);  // the icon is held already
    std::atomic<bool> sawPicture{false};
    ImageLoader::Request request = asked(icon, LoadPurpose::VisibleThumbnail, {8, 8});
    // Returns the image unchanged; the point is to see that the post-step got a picture-loader
    // result.
    request.postStep = [&sawPicture](const LoadedImage& image) {
        sawPicture = image.viaPictureLoader;
        return *image.image;
    };
    loader.request(request);
    QVERIFY(loaded.wait(10000));
    QVERIFY(sawPicture);
    QVERIFY(loaded.first().at(1).value<LoadedImage>().viaPictureLoader);

    // Two picture-loader calls, from the load and from the request; the wish reused the held icon.
    QCOMPARE(recorder.pictureCalls(), (QStringList{icon, icon}));
    QCOMPARE(recorder.order(), QStringList{png});
    // The held png came from the normal decoder, so its load is not flagged as a picture-loader
    // one.
    QVERIFY(!loader.load(png, LoadPurpose::OnScreen).viaPictureLoader);

    // A file the picture loader cannot read fails with its reason.
    const QString broken = m_dir.filePath(QStringLiteral("broken.ico"));
    // Six zero bytes give the picture loader nothing it can read; the failure must still be marked
    // as a picture-loader one.
    QVERIFY(ti::writeFile(broken, QByteArray(6, '\0')));
    const LoadedImage failed = loader.load(broken, LoadPurpose::OnScreen);
    QVERIFY(!failed.ok());
    QVERIFY(failed.viaPictureLoader);
    QVERIFY(!failed.reason().isEmpty());
}

// The GIF was written with three frames, so the document shows three, with its file name and
// format.
void LoaderTest::documentTakesWhatTheLoaderMade() {
    const QString icon = m_dir.filePath(QStringLiteral("doc.ico"));
    QVERIFY(ti::writeFile(icon, ti::icon({{16, 16}})));
    const QString gif = m_dir.filePath(QStringLiteral("doc.gif"));
    QVERIFY(ti::writeFile(gif, ti::gif({6, 4}, 3)));
    RecordingDecoder recorder;
    ImageLoader loader(recorder.options(1));
    ImageDocument document;

    QVERIFY(document.Load(loader.load(gif, LoadPurpose::OnScreen)).ok);
    QCOMPARE(document.Count(), 3);
    QCOMPARE(document.FileName(), gif);
    QCOMPARE(document.Format(), ImageFormat::Gif);

    // The picture loader's picture comes without its source, as the imaging control gets it.
    QVERIFY(document.Load(loader.load(icon, LoadPurpose::OnScreen)).ok);
    QCOMPARE(document.Count(), 1);
    QCOMPARE(document.FileName(), QString());
    QCOMPARE(document.Width(), 16);

    // A failure empties the document and says why; a turned-away load leaves it as it is.
    QVERIFY(document.Load(loader.load(gif, LoadPurpose::OnScreen)).ok);
    LoadedImage busy;
    busy.status = LoadStatus::Busy;
    QVERIFY(!document.Load(busy).ok);
    // A Busy result is reported as not ok but leaves the loaded GIF in place.
    QCOMPARE(document.FileName(), gif);
    const LoadResult failed = document.Load(
        loader.load(m_dir.filePath(QStringLiteral("none.png")), LoadPurpose::OnScreen));
    QVERIFY(!failed.ok);
    QCOMPARE(failed.reason, QStringLiteral("The file does not exist"));
    // A missing file empties the document, and the reason given is the loader's.
    QVERIFY(document.isEmpty());
}

// A timer fires while load() waits for `slow` and calls load() again. That nested call must return
// Busy with no image, decode nothing and hold nothing.
void LoaderTest::aLoadWhileWaitingIsTurnedAwayAndLoadsNothing() {
    const QString slow = write(QStringLiteral("awaited.png"), ti::noise(64, 48, 6));
    const QString second = write(QStringLiteral("second.png"), ti::quadrants(8, 8));
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(1));
    loader.want(LoadPurpose::Neighbour, {slow});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(slow), 1, 10000);

    // A slide-show tick (or any timer) arrives while the UI waits for `slow`.
    LoadedImage fromTimer;
    QTimer::singleShot(0, this, [&] {
        fromTimer = loader.load(second, LoadPurpose::OnScreen);
        // The release comes after the nested load, so the outer wait is still running when the
        // nested call is made.
        recorder.release(1);
    });
    const LoadedImage shown = loader.load(slow, LoadPurpose::OnScreen);
    QVERIFY(shown.ok());
    QCOMPARE(fromTimer.status, LoadStatus::Busy);
    QVERIFY(!fromTimer.image);
    QCOMPARE(recorder.count(second), 0);
    QVERIFY(!loader.heldPaths().contains(second));
    // Once the wait is over the next load goes ahead.
    QVERIFY(loader.load(second, LoadPurpose::OnScreen).ok());
}

// main() made this loader, wished for the photo and requested a thumbnail before the application
// object existed. The photo must come back from that early worker decode, not from a new one.
void LoaderTest::loaderMadeBeforeTheApplicationServesItsFirstRequest() {
    QVERIFY(g_early != nullptr);
    ImageLoader& loader = *g_early->loader;
    QSignalSpy loaded(&loader, &ImageLoader::loaded);
    // The photo was decoded on a worker before the application object existed.
    const LoadedImage photo = loader.load(g_early->photo, LoadPurpose::OnScreen);
    QVERIFY2(photo.ok(), qPrintable(photo.reason()));
    QCOMPARE(photo.image->frames.first().size(), QSize(64, 48));
    QCOMPARE(g_early->recorder.count(g_early->photo), 1);
    QVERIFY(g_early->recorder.callOf(g_early->photo).thread != QThread::currentThread());
    // A request answered before then reaches its receiver now.
    QVERIFY(loaded.wait(10000));
    QCOMPARE(loaded.first().at(0).value<ImageLoader::Ticket>(), g_early->ticket);
    // Stops the workers here; main() destroys the loader after the tests.
    g_early->loader->stop();
}

// After stop(), load() still decodes on the calling thread, but queued work and new requests are
// not started.
void LoaderTest::stoppedLoaderStillLoadsButStartsNothing() {
    const QStringList files = writeMany(QStringLiteral("stop"), 4);
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(1));
    loader.request(asked(files.at(0), LoadPurpose::OtherThumbnail));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.total(), 1, 10000);
    // Until it is painted, the image shown keeps the wish below from starting.
    QVERIFY(loader.load(files.at(3), LoadPurpose::OnScreen).ok());
    loader.want(LoadPurpose::Neighbour, {files.at(1)});
    recorder.releaseAll();
    loader.stop();  // waits for the decode running
    QVERIFY(loader.queuedPaths().isEmpty());
    // stop() emptied the queue, so the wished file was never decoded ahead.
    QCOMPARE(recorder.count(files.at(1)), 0);
    // The wish the workers never made is made here when it is shown.
    QVERIFY(loader.load(files.at(1), LoadPurpose::OnScreen).ok());
    QCOMPARE(recorder.callOf(files.at(1)).thread, QThread::currentThread());
    // Even with the paint signalled, the stopped loader starts no worker decode for a new request.
    loader.settle();
    loader.request(asked(files.at(2), LoadPurpose::VisibleThumbnail));
    QTest::qWait(50);
    QCOMPARE(recorder.count(files.at(2)), 0);
}

// A timer calls exit() while load() waits, then starts a thread that releases the gate 100 ms
// later. load() must still return the worker's image without decoding again.
void LoaderTest::aWaitCutShortByQuittingStillGivesTheImage() {
    const QString file = write(QStringLiteral("quitting.png"), ti::noise(64, 48, 9));
    RecordingDecoder recorder;
    recorder.holdWorkers();
    ImageLoader loader(recorder.options(1));
    loader.want(LoadPurpose::Neighbour, {file});
    QTRY_COMPARE_WITH_TIMEOUT(recorder.count(file), 1, 10000);
    // Joined before the checks so the thread cannot outlive the recorder it uses.
    std::thread releaser;
    QTimer::singleShot(0, this, [&] {
        // The user closes the program while its image is awaited; the decode ends a moment
        // later.
        QCoreApplication::exit(0);
        // The release comes from another thread, so it does not depend on this thread's events
        // once exit() has been asked for.
        releaser = std::thread([&recorder] {
            QThread::msleep(100);
            recorder.release(1);
        });
    });
    const LoadedImage taken = loader.load(file, LoadPurpose::OnScreen);
    releaser.join();
    QVERIFY2(taken.ok(), qPrintable(taken.reason()));
    QCOMPARE(taken.image->frames.first().size(), QSize(64, 48));
    QCOMPARE(recorder.count(file), 1);
}

// Builds the early loader before the application object, then runs the tests and destroys the
// early loader while the application still exists.
int main(int argc, char* argv[]) {
    // Before the application object exists, as in the program's main().
    EarlyStart early;
    g_early = &early;
    early.photo = early.dir.filePath(QStringLiteral("photo.jpg"));
    early.thumbnail = early.dir.filePath(QStringLiteral("thumbnail.jpg"));
    // Without the early files the early test would mean nothing, so the run ends with 1.
    if (!ti::writeFile(early.photo, ti::encode(ti::quadrants(64, 48), "jpg")) ||
        !ti::writeFile(early.thumbnail, ti::encode(ti::quadrants(32, 32), "jpg"))) {
        return 1;
    }
    // Two workers; the recorder was made on this thread, which is the one that later runs the
    // tests and calls load().
    early.loader = std::make_unique<ImageLoader>(early.recorder.options(2));
    early.loader->want(LoadPurpose::OnScreen, {early.photo});
    early.ticket =
        early.loader->request(asked(early.thumbnail, LoadPurpose::VisibleThumbnail, {16, 16}));
    // Both are decoded before the application object comes.
    waitWithoutEvents([&early] { return early.recorder.finished() == 2; });

    QGuiApplication app(argc, argv);
    LoaderTest test;
    const int result = QTest::qExec(&test, argc, argv);
    // The loader's workers end here, before the application object is destroyed at the end of
    // main().
    early.loader.reset();
    return result;
}

#include "tst_loader.moc"
