#include "components/ImageLoader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QThread>
#include <QTimer>

#include <climits>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "components/FileStamp.h"

namespace lorvane {

QString LoadedImage::reason() const {
    if (ok()) {
        return {};
    }
    if (image && !image->reason.isEmpty()) {
        return image->reason;
    }
    return QStringLiteral("The file could not be read");
}

namespace {

constexpr int rankOf(LoadPurpose purpose) {
    return static_cast<int>(purpose);
}

constexpr int kPurposeCount = rankOf(LoadPurpose::OtherThumbnail) + 1;

// One decode. Its state and result belong to Shared::mutex; the rest is fixed when it is made.
struct Job {
    quint64 id = 0;  // the order of asking, and the ticket of a request
    QString path;
    LoadPurpose purpose = LoadPurpose::OtherThumbnail;
    QSize maxSize;
    ImageLoader::PostStep postStep;
    ImageLoader::Decoder decoder;  // the request's own, instead of the loader's
    QSize displaySize;             // a reduced copy of frame 0 to cover this, when larger
    bool held = false;             // decoded for the held files (want, load), not for a ticket

    enum class State { Queued, Running, Done, Dropped };
    State state = State::Queued;
    LoadedImage result;
};

using JobPtr = std::shared_ptr<Job>;
using QueueKey = std::pair<int, quint64>;  // purpose first, then age

qint64 bytesOf(const DecodedImage& image) {
    qint64 bytes = 0;
    for (const QImage& frame : image.frames) {
        bytes += frame.sizeInBytes();
    }
    return bytes + image.preview.sizeInBytes();
}

// Frame 0 reduced to cover `fitIn`, made on the worker where its cost hides behind the user's
// pause, so that the first paint of a large photo needs no full-image scale.
void addDisplayCopy(DecodedImage& decoded, QSize fitIn) {
    if (fitIn.isEmpty() || !decoded.ok()) {
        return;
    }
    const QImage& frame = decoded.frames.first();
    if (frame.width() <= fitIn.width() && frame.height() <= fitIn.height()) {
        return;
    }
    // Covering the size both ways serves a fit to either side.
    decoded.preview = frame.scaled(fitIn, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

DecodedImage failure(const QString& reason) {
    DecodedImage failed;
    failed.reason = reason;
    return failed;
}

}  // namespace

// What the workers share with the loader. Everything but `options` is guarded by `mutex`.
struct ImageLoader::Shared {
    ImageLoader::Options options;  // fixed once the workers run
    ImageLoader* receiver = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;  // a job became Done
    std::map<QueueKey, JobPtr> queue;
    int holdFrom = INT_MAX;  // purposes of this rank and after do not start
    bool stopping = false;
    bool canPost = false;  // the application object exists: finished work may be posted
    bool drainPosted = false;
    QList<JobPtr> done;

    bool runnableLocked() const { return !queue.empty() && queue.begin()->first.first < holdFrom; }

    void enqueueLocked(const JobPtr& job) {
        job->state = Job::State::Queued;
        queue.emplace(QueueKey{rankOf(job->purpose), job->id}, job);
        // A job held back until the shown image is painted wakes nobody: settle() will.
        if (rankOf(job->purpose) < holdFrom) {
            wake.notify_one();
        }
    }

    // Takes a waiting job out of the queue; false when it is no longer waiting.
    bool unqueueLocked(const JobPtr& job) {
        if (job->state != Job::State::Queued) {
            return false;
        }
        queue.erase(QueueKey{rankOf(job->purpose), job->id});
        return true;
    }

    void postDrainLocked();

    void finishLocked(const JobPtr& job, LoadedImage result) {
        job->result = std::move(result);
        job->state = Job::State::Done;
        done.append(job);
        finished.notify_all();
        postDrainLocked();
    }

    LoadedImage run(const Job& job) const;
    void work();
};

LoadedImage ImageLoader::Shared::run(const Job& job) const {
    LoadedImage loaded;
    loaded.path = job.path;
    loaded.purpose = job.purpose;
    // A worker must not die on a file: whatever a decoder throws becomes the file's failure.
    try {
        DecodedImage decoded;
        if (job.decoder) {
            decoded = job.decoder(job.path, job.maxSize);
        } else if (options.usesPictureLoader && options.usesPictureLoader(job.path)) {
            loaded.viaPictureLoader = true;
            const PictureResult picture = options.pictureDecoder(job.path);
            if (picture.ok()) {
                decoded.frames = {picture.picture};
            } else {
                decoded.reason = picture.reason;
            }
        } else {
            decoded = options.decoder(job.path, job.maxSize);
        }
        addDisplayCopy(decoded, job.displaySize);
        if (!decoded.ok() && decoded.reason.isEmpty()) {
            decoded.reason = QStringLiteral("The file could not be read");
        }
        loaded.status = decoded.ok() ? LoadStatus::Loaded : LoadStatus::Failed;
        loaded.image = std::make_shared<const DecodedImage>(std::move(decoded));
        if (job.postStep) {
            DecodedImage processed = job.postStep(loaded);
            loaded.status = processed.ok() ? LoadStatus::Loaded : LoadStatus::Failed;
            loaded.image = std::make_shared<const DecodedImage>(std::move(processed));
        }
    } catch (const std::bad_alloc&) {
        loaded.status = LoadStatus::Failed;
        loaded.image = std::make_shared<const DecodedImage>(
            failure(QStringLiteral("There is not enough memory to open the image")));
    } catch (...) {
        loaded.status = LoadStatus::Failed;
        loaded.image = std::make_shared<const DecodedImage>(
            failure(QStringLiteral("The file could not be read")));
    }
    return loaded;
}

void ImageLoader::Shared::work() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || runnableLocked(); });
        if (stopping) {
            return;
        }
        const auto first = queue.begin();
        const JobPtr job = first->second;
        queue.erase(first);
        job->state = Job::State::Running;
        lock.unlock();
        LoadedImage result = run(*job);
        lock.lock();
        finishLocked(job, std::move(result));
    }
}

struct ImageLoader::Private {
    struct Entry {
        QString path;
        FileStamp stamp;
        JobPtr job;  // null when decoded by load() on the UI thread
        bool hasResult = false;
        LoadedImage result;
        qint64 bytes = 0;
    };

    ImageLoader* q = nullptr;
    std::shared_ptr<Shared> shared;
    std::vector<std::thread> workers;
    quint64 lastId = 0;
    QSize displaySize;
    QList<Entry> entries;
    QStringList wanted[kPurposeCount];
    QString shown[kPurposeCount];
    QHash<Ticket, JobPtr> tickets;
    QTimer settleFallback;
    QEventLoop* waitLoop = nullptr;
    JobPtr awaited;

    // The first call made once the application object exists lets the workers post their
    // results; whatever finished before is posted now.
    void attach() {
        if (QCoreApplication::instance() == nullptr) {
            return;
        }
        const std::lock_guard lock(shared->mutex);
        if (!shared->canPost) {
            shared->canPost = true;
            if (!shared->done.isEmpty()) {
                shared->postDrainLocked();
            }
        }
    }

    JobPtr makeJob(const QString& path, LoadPurpose purpose) {
        auto job = std::make_shared<Job>();
        job->id = ++lastId;
        job->path = path;
        job->purpose = purpose;
        return job;
    }

    qsizetype indexOf(const QString& path) const {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries.at(i).path == path) {
                return i;
            }
        }
        return -1;
    }

    void dropJob(const JobPtr& job) {
        if (!job) {
            return;
        }
        const std::lock_guard lock(shared->mutex);
        // A decode running is finished by its worker and then finds nobody to take it (a
        // load() may be waiting for it all the same).
        if (shared->unqueueLocked(job)) {
            job->state = Job::State::Dropped;
        }
    }

    void dropEntry(qsizetype index) {
        dropJob(entries.at(index).job);
        entries.removeAt(index);
    }

    // Lower is kept longer: the files shown, then the wanted ones by purpose and position.
    // Files no purpose wants or shows come last.
    qint64 keepOrder(const QString& path) const {
        qint64 best = LLONG_MAX;
        for (int rank = 0; rank < kPurposeCount; ++rank) {
            const qint64 base = qint64(rank) * 2 * INT_MAX;
            if (shown[rank] == path) {
                best = std::min(best, base);
            }
            const qsizetype position = wanted[rank].indexOf(path);
            if (position >= 0) {
                best = std::min(best, base + INT_MAX + position);
            }
        }
        return best;
    }

    bool isWantedOrShown(const QString& path) const { return keepOrder(path) != LLONG_MAX; }

    // The most urgent purpose that wants or shows the file.
    LoadPurpose purposeFor(const QString& path, LoadPurpose fallback) const {
        for (int rank = 0; rank < kPurposeCount; ++rank) {
            if (shown[rank] == path || wanted[rank].contains(path)) {
                return static_cast<LoadPurpose>(rank);
            }
        }
        return fallback;
    }

    qint64 heldBytes() const {
        qint64 total = 0;
        for (const Entry& entry : entries) {
            total += entry.bytes;
        }
        return total;
    }

    void enforceCap() {
        while (heldBytes() > shared->options.maxBytes) {
            qsizetype victim = -1;
            for (qsizetype i = 0; i < entries.size(); ++i) {
                if (entries.at(i).hasResult &&
                    (victim < 0 ||
                     keepOrder(entries.at(i).path) > keepOrder(entries.at(victim).path))) {
                    victim = i;
                }
            }
            if (victim < 0) {
                return;
            }
            dropEntry(victim);
        }
    }

    void hold(Entry& entry, const LoadedImage& result) {
        entry.hasResult = true;
        entry.result = result;
        entry.bytes = result.image ? bytesOf(*result.image) : 0;
    }

    // A decode made here, on the UI thread, for load(): no display copy, so that the first
    // paint comes as soon as the pixels are there.
    LoadedImage runHere(const QString& path, LoadPurpose purpose) {
        Job job;
        job.path = path;
        job.purpose = purpose;
        job.held = true;
        return shared->run(job);
    }

    void drain();
    // Takes its own reference: the entry that holds the job may move or go while it waits.
    LoadedImage awaitOrRun(JobPtr job, LoadPurpose purpose);
};

void ImageLoader::Shared::postDrainLocked() {
    if (!canPost || drainPosted) {
        return;
    }
    drainPosted = true;
    // A call queued to an object that is then deleted is discarded by Qt; the loader outlives
    // its workers, which alone post.
    ImageLoader* target = receiver;
    QMetaObject::invokeMethod(
        target, [target] { target->d->drain(); }, Qt::QueuedConnection);
}

void ImageLoader::Private::drain() {
    QList<JobPtr> finished;
    {
        const std::lock_guard lock(shared->mutex);
        finished.swap(shared->done);
        shared->drainPosted = false;
    }
    QList<QPair<Ticket, LoadedImage>> answers;
    QStringList decodedPaths;
    for (const JobPtr& job : std::as_const(finished)) {
        if (job->held) {
            const qsizetype index = indexOf(job->path);
            if (index >= 0 && entries.at(index).job == job && !entries.at(index).hasResult) {
                hold(entries[index], job->result);
            }
            decodedPaths.append(job->path);
        } else if (tickets.remove(job->id) > 0) {
            answers.append({job->id, job->result});
        }
    }
    enforceCap();
    if (waitLoop != nullptr && awaited) {
        const std::lock_guard lock(shared->mutex);
        if (awaited->state == Job::State::Done) {
            waitLoop->quit();
        }
    }
    // Last, since a receiver may call the loader again.
    for (const QString& path : std::as_const(decodedPaths)) {
        Q_EMIT q->decoded(path);
    }
    for (const auto& [ticket, image] : std::as_const(answers)) {
        Q_EMIT q->loaded(ticket, image);
    }
}

LoadedImage ImageLoader::Private::awaitOrRun(JobPtr job, LoadPurpose purpose) {
    bool claimed = false;
    bool finished = false;
    {
        const std::lock_guard lock(shared->mutex);
        // A decode still waiting for a worker is made here at once rather than behind others
        // (and one the stopped workers will never make, too).
        if (shared->unqueueLocked(job) || job->state == Job::State::Dropped) {
            job->state = Job::State::Running;
            claimed = true;
        }
        finished = job->state == Job::State::Done;
    }
    if (claimed) {
        LoadedImage result = runHere(job->path, purpose);
        const std::lock_guard lock(shared->mutex);
        job->result = result;
        job->state = Job::State::Done;
        return result;
    }
    if (!finished) {
        // Only the workers can end this wait; the event loop keeps the windows painting and
        // takes no user input, and isWaiting() turns away a second load from a timer.
        QEventLoop loop;
        waitLoop = &loop;
        awaited = job;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        waitLoop = nullptr;
        awaited.reset();
        QMetaObject::invokeMethod(
            q, [loader = q] { Q_EMIT loader->waitFinished(); }, Qt::QueuedConnection);
    }
    // The event loop also ends when the application quits; the decode is then waited for here.
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&job] { return job->state == Job::State::Done; });
    return job->result;
}

ImageLoader::ImageLoader(QObject* parent) : ImageLoader(Options{}, parent) {}

ImageLoader::ImageLoader(Options options, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>()) {
    d->q = this;
    if (!options.decoder) {
        options.decoder = [](const QString& path, QSize maxSize) {
            return DecodeImageFile(path, maxSize);
        };
    }
    if (!options.pictureDecoder) {
        options.pictureDecoder = [](const QString& path) { return LoadPicture(path); };
    }
    const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    d->shared = std::make_shared<Shared>();
    d->shared->options = std::move(options);
    d->shared->receiver = this;
    d->settleFallback.setSingleShot(true);
    d->settleFallback.setInterval(kSettleFallbackMs);
    connect(&d->settleFallback, &QTimer::timeout, this, &ImageLoader::settle);
    for (int i = 0; i < std::max(1, threads); ++i) {
        d->workers.emplace_back([shared = d->shared] { shared->work(); });
    }
}

ImageLoader::~ImageLoader() {
    stop();
}

void ImageLoader::stop() {
    {
        const std::lock_guard lock(d->shared->mutex);
        d->shared->stopping = true;
        for (const auto& [key, job] : d->shared->queue) {
            job->state = Job::State::Dropped;
        }
        d->shared->queue.clear();
        d->shared->wake.notify_all();
    }
    for (std::thread& worker : d->workers) {
        worker.join();
    }
    d->workers.clear();
}

LoadedImage ImageLoader::load(const QString& path, LoadPurpose purpose) {
    d->attach();
    if (d->waitLoop != nullptr) {
        LoadedImage busy;
        busy.path = path;
        busy.purpose = purpose;
        busy.status = LoadStatus::Busy;
        return busy;
    }
    d->shown[rankOf(purpose)] = path;

    qsizetype index = d->indexOf(path);
    FileStamp stamp = StampOf(path);
    if (index >= 0 && d->entries.at(index).stamp != stamp) {
        d->dropEntry(index);
        index = -1;
    }
    LoadedImage result;
    if (index >= 0 && d->entries.at(index).hasResult) {
        result = d->entries.at(index).result;
    } else if (index >= 0 && d->entries.at(index).job) {
        result = d->awaitOrRun(d->entries.at(index).job, purpose);
        // The file may have been rewritten while it was being decoded.
        if (StampOf(path) != stamp) {
            stamp = StampOf(path);
            result = d->runHere(path, purpose);
        }
    } else {
        result = d->runHere(path, purpose);
    }
    result.purpose = purpose;

    // Held while it is shown, as what was shown (the wait above may have let the file go, or
    // held contents it has since replaced).
    index = d->indexOf(path);
    if (index < 0) {
        Private::Entry entry;
        entry.path = path;
        d->entries.append(entry);
        index = d->entries.size() - 1;
    }
    d->entries[index].stamp = stamp;
    d->hold(d->entries[index], result);
    d->enforceCap();

    // What was just put on screen is painted before anything less urgent starts.
    {
        const std::lock_guard lock(d->shared->mutex);
        d->shared->holdFrom = std::min(d->shared->holdFrom, rankOf(purpose));
    }
    if (QCoreApplication::instance() != nullptr) {
        d->settleFallback.start();
    }
    return result;
}

bool ImageLoader::isWaiting() const {
    return d->waitLoop != nullptr;
}

LoadedImage ImageLoader::decodeNow(const QString& path) {
    d->attach();
    const qsizetype index = d->indexOf(path);
    if (index >= 0 && d->entries.at(index).hasResult &&
        d->entries.at(index).stamp == StampOf(path)) {
        return d->entries.at(index).result;
    }
    return d->runHere(path, LoadPurpose::OnScreen);
}

void ImageLoader::want(LoadPurpose purpose, const QStringList& paths) {
    d->attach();
    QStringList wanted;
    for (const QString& path : paths) {
        if (!path.isEmpty() && !wanted.contains(path)) {
            wanted.append(path);
        }
    }
    d->wanted[rankOf(purpose)] = wanted;

    for (qsizetype i = d->entries.size() - 1; i >= 0; --i) {
        const Private::Entry& entry = d->entries.at(i);
        if (!d->isWantedOrShown(entry.path) || StampOf(entry.path) != entry.stamp) {
            d->dropEntry(i);
        }
    }
    for (const QString& path : std::as_const(wanted)) {
        const qsizetype index = d->indexOf(path);
        if (index >= 0) {
            // Already held or under way: a waiting decode moves up when now wanted more.
            const JobPtr& job = d->entries.at(index).job;
            const LoadPurpose best = d->purposeFor(path, purpose);
            if (job) {
                const std::lock_guard lock(d->shared->mutex);
                if (best != job->purpose && d->shared->unqueueLocked(job)) {
                    job->purpose = best;
                    d->shared->enqueueLocked(job);
                }
            }
            continue;
        }
        Private::Entry entry;
        entry.path = path;
        entry.stamp = StampOf(path);
        entry.job = d->makeJob(path, purpose);
        entry.job->held = true;
        if (purpose == LoadPurpose::OnScreen || purpose == LoadPurpose::Neighbour ||
            purpose == LoadPurpose::Preview) {
            entry.job->displaySize = d->displaySize;
        }
        d->entries.append(entry);
        const std::lock_guard lock(d->shared->mutex);
        if (!d->shared->stopping) {
            d->shared->enqueueLocked(entry.job);
        }
    }
    d->enforceCap();
}

void ImageLoader::withdraw(LoadPurpose purpose) {
    d->shown[rankOf(purpose)].clear();
    want(purpose, {});
}

ImageLoader::Ticket ImageLoader::request(Request request) {
    d->attach();
    JobPtr job = d->makeJob(request.path, request.purpose);
    job->maxSize = request.maxSize;
    job->postStep = std::move(request.postStep);
    job->decoder = std::move(request.decoder);
    d->tickets.insert(job->id, job);
    const std::lock_guard lock(d->shared->mutex);
    if (!d->shared->stopping) {
        d->shared->enqueueLocked(job);
    }
    return job->id;
}

void ImageLoader::cancel(Ticket ticket) {
    d->attach();
    const JobPtr job = d->tickets.take(ticket);
    d->dropJob(job);
}

void ImageLoader::setPurpose(Ticket ticket, LoadPurpose purpose) {
    d->attach();
    const JobPtr job = d->tickets.value(ticket);
    if (!job) {
        return;
    }
    const std::lock_guard lock(d->shared->mutex);
    if (job->purpose != purpose && d->shared->unqueueLocked(job)) {
        job->purpose = purpose;
        d->shared->enqueueLocked(job);
    }
}

void ImageLoader::settle() {
    d->attach();
    d->settleFallback.stop();
    const std::lock_guard lock(d->shared->mutex);
    // Every paint of a window settles: most find nothing held back.
    if (d->shared->holdFrom != INT_MAX) {
        d->shared->holdFrom = INT_MAX;
        d->shared->wake.notify_all();
    }
}

void ImageLoader::setDisplaySize(QSize size) {
    d->displaySize = size;
}

QStringList ImageLoader::heldPaths() const {
    QStringList held;
    for (const Private::Entry& entry : d->entries) {
        if (entry.hasResult) {
            held.append(entry.path);
        }
    }
    return held;
}

QStringList ImageLoader::wantedPaths(LoadPurpose purpose) const {
    return d->wanted[rankOf(purpose)];
}

QStringList ImageLoader::queuedPaths() const {
    QStringList queued;
    const std::lock_guard lock(d->shared->mutex);
    for (const auto& [key, job] : d->shared->queue) {
        queued.append(job->path);
    }
    return queued;
}

qint64 ImageLoader::heldBytes() const {
    return d->heldBytes();
}

qint64 ImageLoader::maxBytes() const {
    return d->shared->options.maxBytes;
}

}  // namespace lorvane
