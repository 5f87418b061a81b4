#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "components/ImageCodecs.h"
#include "components/PictureLoader.h"
#include "components/StandIn.h"

namespace lorvane {

// What a decode is for, most urgent first: the pool always starts the most urgent request it
// holds, and within one purpose the oldest.
enum class LoadPurpose {
    OnScreen,          // the viewer's image
    Neighbour,         // the viewer's next and previous image, decoded ahead
    VisibleThumbnail,  // a thumbnail the explorer shows now
    Preview,           // the browser's preview and its neighbours
    OtherThumbnail,    // a thumbnail scrolled out of sight
};

enum class LoadStatus {
    Loaded,
    Failed,
    // Not loaded: the UI thread is already waiting for a decode, and a second wait inside the
    // first would load (and let the caller advance) twice.
    Busy,
};

// What the loader made of one file.
struct LoadedImage {
    QString path;
    LoadPurpose purpose = LoadPurpose::OnScreen;
    LoadStatus status = LoadStatus::Failed;
    // Decoded by the platform picture loader (icons, cursors, DIBs): one picture, no format and
    // no source path for the imaging control.
    bool viaPictureLoader = false;
    // Never null unless Busy. Shared: the loader may hold the same pixels for the next request.
    std::shared_ptr<const DecodedImage> image;
    // A reduced copy of the picture answered while its full decode still runs (see
    // ImageLoader::want): `image` holds the reduced copy, fullSize the picture's own size, and
    // awaitFull waits for the full image as load() waits, and returns it.
    bool standIn = false;
    QSize fullSize;
    std::function<LoadedImage()> awaitFull;

    bool ok() const { return status == LoadStatus::Loaded; }
    // Why it failed, in words a user understands; empty when loaded.
    QString reason() const;
};

// One loader for the whole program: a pool of worker threads, one per core, that decodes files
// for the windows by purpose, routes the platform picture loader's files to it, and holds the
// files the windows want ahead of time (the image shown and its neighbours) under a byte cap,
// decoding a file again when it changed on disk.
//
// The windows ask and receive:
// - load() gives the file to show now (the one place where the UI thread waits for a decode);
// - want() names the files to decode ahead for a purpose (neighbours), replacing what that
//   purpose wanted before, so that moving on drops what is no longer wanted;
// - request() is any other decode (thumbnails: a reduced size, a post-step run on the worker),
//   answered by loaded() with its ticket; cancel() and setPurpose() act on waiting requests. A
//   request may bring a decoder of its own (a thumbnail cache on disk).
//
// A file just put on screen is painted before anything less urgent starts: after load() for the
// viewer (or the preview), the pool starts nothing of that purpose or below until settle() (the
// window painted it) or a quarter of a second has passed.
//
// A JPEG wanted for OnScreen (the photo about to be shown) that the display will show reduced
// is also decoded reduced, on another worker (PlanStandIn): load() answers with that stand-in
// when it is ready before the full image, and fullImageDecoded() brings the full image when its
// decode ends. Until then nothing less urgent starts.
//
// All functions are for the thread the loader lives on (the UI thread). The loader may be made
// before the application object, so that a photo named on the command line is decoded while Qt
// starts; results reach loaded() and decoded() only once the application object exists. stop()
// (or the destructor) ends the workers; call it before the application object is destroyed.
class ImageLoader : public QObject {
    Q_OBJECT

public:
    using Ticket = quint64;
    // Decodes one file, whole (maxSize empty) or reduced (see DecodeImageFile). Runs on worker
    // threads and on the UI thread: it must be thread-safe.
    using Decoder = std::function<DecodedImage(const QString& path, QSize maxSize)>;
    using PictureDecoder = std::function<PictureResult(const QString& path)>;
    // Runs on the worker after the decode, failed ones included; what it returns is what the UI
    // receives (e.g. a finished thumbnail cell). Must be thread-safe.
    using PostStep = std::function<DecodedImage(const LoadedImage& decoded)>;

    // About four 12 MP images in 32-bit pixels.
    static constexpr qint64 kDefaultMaxBytes = qint64(200) * 1024 * 1024;
    // How long a file put on screen holds back less urgent decodes when no paint is reported.
    static constexpr int kSettleFallbackMs = 250;

    struct Options {
        int threads = 0;  // 0: one per core
        qint64 maxBytes = kDefaultMaxBytes;
        // Which files the platform picture loader decodes; none when not set.
        std::function<bool(const QString& path)> usesPictureLoader;
        Decoder decoder;                // DecodeImageFile when not set
        PictureDecoder pictureDecoder;  // LoadPicture when not set
        // Whether and how small a stand-in to decode for a file and a display (StandIn.h);
        // PlanStandIn when not set. Runs on the loader's thread.
        std::function<StandInPlan(const QString& path, QSize display)> planStandIn;
    };

    struct Request {
        QString path;
        LoadPurpose purpose = LoadPurpose::OtherThumbnail;
        QSize maxSize;  // a reduced decode of the first frame, never smaller; empty: whole file
        PostStep postStep;
        // Replaces the loader's decoders, the picture loader's routing included, for this request
        // alone: a thumbnail found in a cache needs no decode of the file at all.
        Decoder decoder = {};
    };

    explicit ImageLoader(QObject* parent = nullptr);
    explicit ImageLoader(Options options, QObject* parent = nullptr);
    ~ImageLoader() override;

    // The file for the UI now, routed to the picture loader where it belongs. Taken from what is
    // held, or from a decode under way (waiting in an event loop that keeps painting and takes
    // no user input), or decoded on this thread. The file becomes the one shown for the purpose
    // (OnScreen: the viewer; Preview: the browser's preview) and is held while it is.
    // While one load() waits, isWaiting() is true and every other load() returns Busy at once.
    LoadedImage load(const QString& path, LoadPurpose purpose);
    bool isWaiting() const;
    // The file decoded on this thread now (or taken from what is held), routed as load() routes
    // it, without changing what is shown, wished for or held: a one-off use such as a copy to
    // the clipboard.
    LoadedImage decodeNow(const QString& path);
    // The full image of a file load() answered with a stand-in: held, taken from its decode under
    // way (waiting as load() waits), or decoded on this thread. Busy while another wait runs.
    LoadedImage awaitFull(const QString& path);

    // The files to decode ahead for `purpose`, most wanted first, replacing the list it gave
    // before: decodes not started of files no longer wanted are dropped, and held files that no
    // purpose wants or shows are let go. An empty list withdraws the purpose's wishes.
    void want(LoadPurpose purpose, const QStringList& paths);
    // The window showing `purpose` is gone or hidden: its wishes and the file it shows are let go.
    void withdraw(LoadPurpose purpose);

    // A decode answered by loaded() with the returned ticket, on this thread, unless cancelled
    // first. Nothing is held for it.
    Ticket request(Request request);
    // The request is dropped: a decode not started never starts, one running is thrown away, and
    // loaded() is not emitted for it (also when its result is already on its way).
    void cancel(Ticket ticket);
    // Moves a request not yet started to another purpose (the explorer scrolling a thumbnail
    // into or out of sight); it keeps its age within the new purpose.
    void setPurpose(Ticket ticket, LoadPurpose purpose);

    // The file last loaded has been painted: less urgent decodes may start.
    void settle();

    // Decodes ahead for a purpose that shows images (OnScreen, Neighbour, Preview) also carry
    // frame 0 reduced to cover this size (the screen's, in device pixels) when it is larger. The
    // size also decides the stand-ins, of files wanted for OnScreen before it was known too.
    void setDisplaySize(QSize size);

    // Ends the workers: waiting decodes are dropped, running ones are waited for.
    void stop();

    // What is held and wanted, for tests and diagnostics.
    QStringList heldPaths() const;
    QStringList wantedPaths(LoadPurpose purpose) const;
    // Files whose decode waits for a worker (requests and wishes), most urgent first.
    QStringList queuedPaths() const;
    qint64 heldBytes() const;
    qint64 maxBytes() const;

Q_SIGNALS:
    void loaded(lorvane::ImageLoader::Ticket ticket, const lorvane::LoadedImage& image);
    // A decode wished for by want() ended on a worker (also when its result was then let go).
    void decoded(const QString& path);
    // A wait in load() is over (posted, so that it comes after the load's caller has finished):
    // what was turned away as Busy may be asked for again.
    void waitFinished();
    // The full decode of a file load() answered with a stand-in has ended (image.ok() or not);
    // once for each such answer, unless the file was let go meanwhile. The file may no longer
    // be the one shown: the receiver checks.
    void fullImageDecoded(const lorvane::LoadedImage& image);

private:
    struct Shared;
    struct Private;
    std::unique_ptr<Private> d;
};

}  // namespace lorvane
