/*
 * Turns each explorer request into an image-loader request whose decoder runs the maker on a
 * worker and answers the loader with just the cell or the failure reason. The full Thumbnail, with
 * its origin and vanished flag, goes through a shared pointer held by both the entry and the
 * decoder. m_entries keys entries by the caller's id, m_ids maps loader tickets back to those ids,
 * and m_visible holds the ids now at Visible. When the loader reports a ticket, onLoaded drops its
 * entry and emits made() with the stored Thumbnail.
 */
#include "explorer/ThumbnailQueue.h"

#include <utility>

namespace lorvane {

namespace {

// Every priority other than Visible maps to the loader's other-thumbnail purpose.
LoadPurpose PurposeOf(ThumbnailQueue::Priority priority) {
    return priority == ThumbnailQueue::Priority::Visible ? LoadPurpose::VisibleThumbnail
                                                         : LoadPurpose::OtherThumbnail;
}

}  // namespace

ThumbnailQueue::ThumbnailQueue(Maker maker, ImageLoader* loader, int threads, QObject* parent)
    : QObject(parent),
      m_maker(maker ? std::move(maker)
                    : Maker([](const QString& path, bool) { return MakeThumbnail(path); })),
      m_loader(loader) {
    // Without a given loader the queue makes one and keeps it in m_ownLoader; m_loader points at
    // whichever one is used.
    if (m_loader == nullptr) {
        ImageLoader::Options options;
        options.threads = threads;
        m_ownLoader = std::make_unique<ImageLoader>(std::move(options));
        m_loader = m_ownLoader.get();
    }
    // The loader reports every ticket it finishes, so onLoaded keeps only those listed in m_ids.
    connect(m_loader, &ImageLoader::loaded, this, &ThumbnailQueue::onLoaded);
}

ThumbnailQueue::~ThumbnailQueue() {
    clear();
}

void ThumbnailQueue::ask(const Request& request, Priority priority) {
    Entry entry;
    entry.path = request.path;
    entry.priority = priority;
    entry.onlyWhileVisible = request.onlyWhileVisible;
    // The loader's result carries only frames and a reason, so the origin and vanished flag reach
    // onLoaded through this shared Thumbnail.
    entry.result = std::make_shared<Thumbnail>();
    ImageLoader::Request asked{request.path, PurposeOf(priority), {}, {}, {}};
    // The whole thumbnail is made in place of the loader's decode: a cached one needs none.
    asked.decoder = [maker = m_maker, result = entry.result, standInWillDo = request.standInWillDo](
                        const QString& path, QSize) {
        *result = maker(path, standInWillDo);
        DecodedImage cell;
        if (result->ok()) {
            cell.frames = {result->picture};
        } else {
            cell.reason = result->reason;
        }
        return cell;
    };
    entry.ticket = m_loader->request(std::move(asked));
    // The ticket-to-id map is how onLoaded finds the request; Visible ids are recorded so
    // prioritise can later move them back to Other.
    m_ids.insert(entry.ticket, request.id);
    if (priority == Priority::Visible) {
        m_visible.insert(request.id);
    }
    m_entries.insert(request.id, std::move(entry));
}

void ThumbnailQueue::move(Entry& entry, Priority priority) {
    if (entry.priority != priority) {
        entry.priority = priority;
        m_loader->setPurpose(entry.ticket, PurposeOf(priority));
    }
}

void ThumbnailQueue::request(const QList<Request>& requests, Priority priority) {
    for (const Request& request : requests) {
        const auto asked = m_entries.find(request.id);
        // Same id and same path only changes priority; a new path cancels the old ticket, so its
        // late answer is ignored.
        if (asked != m_entries.end() && asked->path == request.path) {
            move(*asked, priority);
            if (priority == Priority::Visible) {
                m_visible.insert(request.id);
            } else {
                m_visible.remove(request.id);
            }
            continue;
        }
        cancel(request.id);
        ask(request, priority);
    }
}

void ThumbnailQueue::prioritise(const QList<Request>& visible) {
    QSet<quint64> onScreen;
    for (const Request& request : visible) {
        onScreen.insert(request.id);
    }
    // m_visible is rebuilt from this call's list: ids that left the screen are cancelled when
    // wanted only while visible, else moved to Other.
    const QSet<quint64> wasOnScreen = std::exchange(m_visible, {});
    for (const quint64 id : wasOnScreen) {
        const auto asked = m_entries.find(id);
        if (onScreen.contains(id) || asked == m_entries.end()) {
            continue;
        }
        if (asked->onlyWhileVisible) {
            cancel(id);
        } else {
            move(*asked, Priority::Other);
        }
    }
    for (const Request& request : visible) {
        const auto asked = m_entries.find(request.id);
        if (asked != m_entries.end()) {
            move(*asked, Priority::Visible);
            m_visible.insert(request.id);
        } else if (!request.path.isEmpty()) {
            ask(request, Priority::Visible);
        }
    }
}

void ThumbnailQueue::cancel(quint64 id) {
    const auto asked = m_entries.find(id);
    if (asked == m_entries.end()) {
        return;
    }
    // Removing the ticket from m_ids makes any answer that still arrives for it a no-op in
    // onLoaded.
    m_loader->cancel(asked->ticket);
    m_ids.remove(asked->ticket);
    m_visible.remove(id);
    m_entries.erase(asked);
}

void ThumbnailQueue::clear() {
    for (const Entry& entry : std::as_const(m_entries)) {
        m_loader->cancel(entry.ticket);
    }
    // Once m_ids is empty, answers for the cancelled tickets are ignored.
    m_entries.clear();
    m_ids.clear();
    m_visible.clear();
}

void ThumbnailQueue::onLoaded(ImageLoader::Ticket ticket, const LoadedImage& image) {
    const auto known = m_ids.constFind(ticket);
    if (known == m_ids.cend()) {
        return;  // another window's request
    }
    const quint64 id = known.value();
    m_ids.erase(known);
    const Entry entry = m_entries.take(id);
    m_visible.remove(id);
    Thumbnail thumbnail = *entry.result;
    // If the maker threw, the result is still the default Thumbnail (null picture, empty reason,
    // not vanished), so the loader's reason is used.
    if (!thumbnail.ok() && thumbnail.reason.isEmpty() && !thumbnail.vanished) {
        // The maker did not finish (the loader caught what it threw).
        thumbnail.reason = image.reason();
    }
    Q_EMIT made(id, entry.path, thumbnail);
}

}  // namespace lorvane
