#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

#include "explorer/ThumbnailMaker.h"

namespace lorvane {

// Makes thumbnails on worker threads, one per core, the ones on screen first.
//
// Every request names an item by an id of the caller's (ids that only grow along the list, so
// that the queue's "other" order is the list's order) and the path to make. Requests wait at one
// of two priorities: Visible ones in the order last given to prioritise(), then Other ones in id
// order. A worker takes the first waiting request when it is free, so a change of priority takes
// effect at the next free worker; nothing already being made is stopped.
//
// UI thread API; made() is emitted on the UI thread. Results of requests cancelled while being
// made are dropped, as are all results once the queue is destroyed (a running job finishes on its
// worker and is thrown away; the destructor waits for running jobs).
class ThumbnailQueue : public QObject {
    Q_OBJECT

public:
    enum class Priority { Visible, Other };

    // Makes one thumbnail, and may hand over a stand-in picture first; runs on worker threads,
    // so it must be thread-safe.
    using Maker = std::function<Thumbnail(const QString& path, const StandInSink& standIn)>;

    struct Request {
        quint64 id = 0;
        QString path;
    };

    // maker: MakeThumbnail (without the cache) unless given. threads: one per core unless given.
    explicit ThumbnailQueue(Maker maker = {}, int threads = 0, QObject* parent = nullptr);
    ~ThumbnailQueue() override;

    // Queues the requests (in this order within their priority). An id already waiting is only
    // moved to the new priority.
    void request(const QList<Request>& requests, Priority priority);
    // The requests now on screen, in the order to make them: the waiting ones among them, and
    // those with a path that are not waiting (or being made), go first at Visible priority;
    // Visible requests not in the list go back among the Other ones.
    void prioritise(const QList<Request>& visible);
    // Forgets a waiting request; a result being made for it is dropped.
    void cancel(quint64 id);
    // Forgets every request.
    void clear();

    // Requests waiting, not yet taken by a worker.
    int waiting() const;

Q_SIGNALS:
    // The thumbnail of a request, made from path; a stand-in (origin StandIn) may come first.
    void made(quint64 id, const QString& path, const Thumbnail& thumbnail);

private:
    struct Shared;

    void startWorkers();
    void deliver(quint64 id, const QString& path, Thumbnail thumbnail);

    std::shared_ptr<Shared> m_shared;
    QThreadPool m_pool;
};

}  // namespace lorvane
