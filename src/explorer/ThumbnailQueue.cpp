#include "explorer/ThumbnailQueue.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <map>

namespace lorvane {

// What the workers share with the queue. A worker may outlive the queue's interest in its result
// (it cannot be stopped while making a thumbnail), so it holds this, not the queue.
struct ThumbnailQueue::Shared {
    Maker maker;
    int maxWorkers = 1;

    QMutex mutex;
    // Guarded by mutex from here on.
    QList<Request> visible;            // first to make first
    std::map<quint64, QString> other;  // by id: the list's order
    QSet<quint64> running;             // taken by a worker, result not yet delivered
    QSet<quint64> cancelledRunning;    // of those, the ones whose result is to be dropped
    int workers = 0;
    ThumbnailQueue* receiver = nullptr;  // null once the queue is gone

    // The next request to make, taken out of the queue; false when none waits.
    bool take(Request& next) {
        if (!visible.isEmpty()) {
            next = visible.takeFirst();
        } else if (!other.empty()) {
            const auto first = other.begin();
            next = Request{first->first, first->second};
            other.erase(first);
        } else {
            return false;
        }
        running.insert(next.id);
        return true;
    }

    bool isWaiting(quint64 id) const {
        return other.count(id) > 0 ||
               std::any_of(visible.cbegin(), visible.cend(),
                           [id](const Request& request) { return request.id == id; });
    }

    void forget(quint64 id) {
        other.erase(id);
        visible.removeIf([id](const Request& request) { return request.id == id; });
    }

    // One worker: makes thumbnails until nothing waits.
    static void work(const std::shared_ptr<Shared>& shared) {
        for (;;) {
            Request next;
            {
                QMutexLocker lock(&shared->mutex);
                if (shared->receiver == nullptr || !shared->take(next)) {
                    --shared->workers;
                    return;
                }
            }
            const StandInSink standIn = [&shared, &next](const Thumbnail& early) {
                QMutexLocker lock(&shared->mutex);
                if (!shared->cancelledRunning.contains(next.id)) {
                    shared->post(next, early);
                }
            };
            Thumbnail thumbnail = shared->maker(next.path, standIn);
            QMutexLocker lock(&shared->mutex);
            shared->running.remove(next.id);
            if (!shared->cancelledRunning.remove(next.id)) {
                shared->post(next, std::move(thumbnail));
            }
        }
    }

    // Hands a result to the queue on its thread; called with the lock held, so the receiver
    // cannot be destroyed in between (its destructor takes the lock first, and deleting it drops
    // the posted call).
    void post(const Request& request, Thumbnail thumbnail) {
        if (receiver == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            receiver,
            [target = receiver, id = request.id, path = request.path,
             thumbnail = std::move(thumbnail)]() mutable {
                target->deliver(id, path, std::move(thumbnail));
            },
            Qt::QueuedConnection);
    }
};

ThumbnailQueue::ThumbnailQueue(Maker maker, int threads, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->maker =
        maker ? std::move(maker)
              : Maker([](const QString& path, const StandInSink&) { return MakeThumbnail(path); });
    m_shared->maxWorkers = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    m_shared->receiver = this;
    m_pool.setMaxThreadCount(m_shared->maxWorkers);
}

ThumbnailQueue::~ThumbnailQueue() {
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->receiver = nullptr;
        m_shared->visible.clear();
        m_shared->other.clear();
    }
    m_pool.waitForDone();
}

void ThumbnailQueue::request(const QList<Request>& requests, Priority priority) {
    {
        QMutexLocker lock(&m_shared->mutex);
        for (const Request& request : requests) {
            if (m_shared->running.contains(request.id) &&
                !m_shared->cancelledRunning.contains(request.id)) {
                continue;
            }
            m_shared->forget(request.id);
            if (priority == Priority::Visible) {
                m_shared->visible.push_back(request);
            } else {
                m_shared->other.emplace(request.id, request.path);
            }
        }
    }
    startWorkers();
}

void ThumbnailQueue::prioritise(const QList<Request>& visible) {
    {
        QMutexLocker lock(&m_shared->mutex);
        for (const Request& request : std::as_const(m_shared->visible)) {
            m_shared->other.emplace(request.id, request.path);
        }
        m_shared->visible.clear();
        for (const Request& request : visible) {
            const auto waiting = m_shared->other.find(request.id);
            if (waiting != m_shared->other.end()) {
                m_shared->visible.push_back(Request{request.id, waiting->second});
                m_shared->other.erase(waiting);
            } else if (!request.path.isEmpty() && !m_shared->running.contains(request.id)) {
                m_shared->visible.push_back(request);
            }
        }
    }
    startWorkers();
}

void ThumbnailQueue::cancel(quint64 id) {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->forget(id);
    if (m_shared->running.contains(id)) {
        m_shared->cancelledRunning.insert(id);
    }
}

void ThumbnailQueue::clear() {
    QMutexLocker lock(&m_shared->mutex);
    m_shared->visible.clear();
    m_shared->other.clear();
    m_shared->cancelledRunning = m_shared->running;
}

int ThumbnailQueue::waiting() const {
    QMutexLocker lock(&m_shared->mutex);
    return int(m_shared->visible.size() + m_shared->other.size());
}

void ThumbnailQueue::startWorkers() {
    QMutexLocker lock(&m_shared->mutex);
    const int wanted =
        std::min(m_shared->maxWorkers,
                 m_shared->workers + int(m_shared->visible.size() + m_shared->other.size()));
    for (; m_shared->workers < wanted; ++m_shared->workers) {
        m_pool.start([shared = m_shared] { Shared::work(shared); });
    }
}

void ThumbnailQueue::deliver(quint64 id, const QString& path, Thumbnail thumbnail) {
    Q_EMIT made(id, path, thumbnail);
}

}  // namespace lorvane
