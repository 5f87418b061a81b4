#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

#include "components/ImageLoader.h"
#include "explorer/ThumbnailMaker.h"

namespace lorvane {

// The explorer's thumbnail requests, made on the image loader's workers, the ones on screen
// first: Visible requests go as the loader's visible thumbnails, Other ones as its other
// thumbnails, and within each the older request first, which in the explorer is list order.
//
// Every request names an item by an id of the caller's and the path to make; the queue answers
// each with made(), unless it was cancelled first. A change of priority reaches requests still
// waiting; nothing already being made is stopped.
//
// UI thread only; made() is emitted on the UI thread.
class ThumbnailQueue : public QObject {
    Q_OBJECT

public:
    enum class Priority { Visible, Other };

    // Makes one thumbnail (standInWillDo: a small cached one may answer for now, see
    // MakeThumbnail); runs on worker threads, so it must be thread-safe.
    using Maker = std::function<Thumbnail(const QString& path, bool standInWillDo)>;

    struct Request {
        quint64 id = 0;
        QString path;
        bool standInWillDo = true;
        // Wanted only while on screen (a thumbnail read back after it was dropped): dropped
        // rather than kept for later when it leaves the screen before it is made.
        bool onlyWhileVisible = false;
    };

    // maker: MakeThumbnail (without the cache) unless given. loader: the program's image loader;
    // without one the queue makes its own with `threads` workers (one per core when 0).
    explicit ThumbnailQueue(Maker maker = {}, ImageLoader* loader = nullptr, int threads = 0,
                            QObject* parent = nullptr);
    ~ThumbnailQueue() override;

    // Asks for the thumbnails (in this order within their priority). An id already asked for
    // only moves to the new priority, unless its path changed (then it is asked for afresh).
    void request(const QList<Request>& requests, Priority priority);
    // The requests now on screen: those asked for already move to Visible, those not asked for
    // that have a path are asked for at Visible; Visible ones not on screen go back to Other, or
    // are forgotten if they were wanted only while visible.
    void prioritise(const QList<Request>& visible);
    // Forgets a request: its thumbnail is not made if it has not started, and never answered.
    void cancel(quint64 id);
    // Forgets every request.
    void clear();

    // Requests asked for and not answered yet.
    int pending() const { return int(m_entries.size()); }

Q_SIGNALS:
    // The thumbnail of a request, made from path.
    void made(quint64 id, const QString& path, const Thumbnail& thumbnail);

private:
    struct Entry {
        ImageLoader::Ticket ticket = 0;
        QString path;
        Priority priority = Priority::Other;
        bool onlyWhileVisible = false;
        // Written by the worker, read here once the loader has answered.
        std::shared_ptr<Thumbnail> result;
    };

    void ask(const Request& request, Priority priority);
    void move(Entry& entry, Priority priority);
    void onLoaded(ImageLoader::Ticket ticket, const LoadedImage& image);

    Maker m_maker;
    std::unique_ptr<ImageLoader> m_ownLoader;
    ImageLoader* m_loader = nullptr;
    QHash<quint64, Entry> m_entries;
    QHash<ImageLoader::Ticket, quint64> m_ids;
    QSet<quint64> m_visible;
};

}  // namespace lorvane
