#include "explorer/ExplorerScan.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <algorithm>
#include <memory>

#include "app/FileNames.h"
#include "explorer/ExplorerItemModel.h"
#include "explorer/ExplorerPictures.h"
#include "explorer/ScanPlan.h"
#include "explorer/ThumbnailCache.h"

namespace lorvane {

namespace {

// The scan lets pending events run after its first item and every 20th, so that a folder of
// folders (nothing to wait for) still lets the user act while it fills.
constexpr int kYieldEvery = 20;

}  // namespace

ExplorerScan::ExplorerScan(QObject* parent)
    : QObject(parent), m_yield([] { QCoreApplication::processEvents(); }) {
    m_model = new ExplorerItemModel(this);
    m_model->setPictures({FolderPicture(), LoadingPicture(), BrokenPicture()});
    makeQueue();
}

ExplorerScan::~ExplorerScan() {
    // A run waiting below on the stack returns as overtaken once control comes back to it.
    ++m_generation;
    quitWaits();
}

void ExplorerScan::setYield(std::function<void()> yield) {
    m_yield = std::move(yield);
}

void ExplorerScan::setThumbnailMaker(ThumbnailQueue::Maker maker, int threads) {
    m_maker = std::move(maker);
    m_threads = threads;
    m_queueOutdated = true;
}

void ExplorerScan::setLoader(ImageLoader* loader) {
    m_loader = loader;
    m_queueOutdated = true;
}

void ExplorerScan::makeQueue() {
    delete m_queue;
    ThumbnailQueue::Maker maker = m_maker;
    if (!maker) {
        maker = [cache = std::make_shared<const ThumbnailCache>(ThumbnailCache::DefaultRoot())](
                    const QString& path, bool standInWillDo) {
            return MakeThumbnail(path, *cache, standInWillDo);
        };
    }
    m_queue = new ThumbnailQueue(std::move(maker), m_loader, m_threads, this);
    connect(m_queue, &ThumbnailQueue::made, this, &ExplorerScan::onMade);
    m_queueOutdated = false;
}

const QStringList& ExplorerScan::ImagePaths() const {
    return m_model->imagePaths();
}

void ExplorerScan::quitWaits() {
    for (QEventLoop* wait : std::as_const(m_waits)) {
        wait->quit();
    }
}

ExplorerScan::Outcome ExplorerScan::run(const QString& extList, const QString& path) {
    const quint64 generation = ++m_generation;
    quitWaits();
    const QPointer<ExplorerScan> self(this);
    // Every change to the items is told at once to the list and whoever else watches them; any
    // of them may start a newer run (or destroy the scan), so the run checks after each change
    // that it still owns the list.
    const auto overtaken = [this, &self, generation] {
        return !self || m_generation != generation;
    };

    m_queue->clear();
    if (m_queueOutdated) {
        makeQueue();
    }
    m_pending.clear();
    m_early.clear();
    m_StopScan = false;
    m_ItemCount = 0;

    // Prepare: the list at its full length, every item a placeholder.
    const QList<ExplorerEntry> entries = PlanScan(extList, path);
    const quint64 firstId = m_model->resetToPlaceholders(int(entries.size()));
    if (overtaken()) {
        return Outcome::Overtaken;
    }

    // Every thumbnail is asked for at once, the ones on screen first, so the workers start while
    // the items are being named.
    QList<ThumbnailQueue::Request> onScreen;
    QList<ThumbnailQueue::Request> others;
    const int lastVisible = std::min(m_lastVisible, int(entries.size()) - 1);
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).isFolder) {
            continue;
        }
        const quint64 id = firstId + quint64(i);
        m_pending.insert(id);
        (i >= m_firstVisible && i <= lastVisible ? onScreen : others)
            .push_back(ThumbnailQueue::Request{id, entries.at(i).path, true, false});
    }
    m_queue->request(onScreen, ThumbnailQueue::Priority::Visible);
    m_queue->request(others, ThumbnailQueue::Priority::Other);

    // Fill: every item gets its name and path at once, so the first item is selected and
    // reported without waiting for any thumbnail (a huge or slow first file would otherwise hold
    // up the preview).
    quint64 reportedId = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const ExplorerEntry& entry = entries.at(i);
        const quint64 id = firstId + quint64(i);
        const int row = m_model->rowOf(id);
        if (row < 0) {
            continue;
        }
        if (entry.isFolder && !LeadsToFolder(entry.path)) {
            removeRow(row);
            if (overtaken()) {
                return Outcome::Overtaken;
            }
            continue;
        }
        if (entry.isFolder) {
            m_model->fillFolder(row, entry.path);
        } else {
            m_model->fillImage(row, entry.path);
        }
        if (overtaken()) {
            return Outcome::Overtaken;
        }
        ++m_ItemCount;
        const auto early = m_early.constFind(id);
        if (early != m_early.cend()) {
            const Thumbnail thumbnail = early.value();
            m_early.erase(early);
            place(row, thumbnail);
            settle(id);
            if (overtaken()) {
                return Outcome::Overtaken;
            }
        }
        if (m_ItemCount > 0 && (m_ItemCount - 1) % kYieldEvery == 0) {
            m_yield();
            if (overtaken()) {
                return Outcome::Overtaken;
            }
        }
        if (reportedId == 0 && m_ItemCount > 0) {
            reportedId = m_model->idAt(0);
            Q_EMIT firstItemFilled();
            if (overtaken()) {
                return Outcome::Overtaken;
            }
        }
    }

    // The thumbnails still to come.
    while (!m_pending.isEmpty()) {
        QEventLoop wait;
        m_waits.push_back(&wait);
        wait.exec();
        if (!self) {
            return Outcome::Overtaken;
        }
        m_waits.removeOne(&wait);
        if (overtaken()) {
            return Outcome::Overtaken;
        }
        if (!m_pending.isEmpty()) {
            // The application is quitting; the remaining items keep the loading picture.
            break;
        }
    }

    m_StopScan = true;
    if (m_ItemCount > 0 && m_model->rowOf(reportedId) < 0) {
        Q_EMIT firstItemFilled();
        if (overtaken()) {
            return Outcome::Overtaken;
        }
    }
    return Outcome::Ended;
}

void ExplorerScan::onMade(quint64 id, const QString& path, const Thumbnail& thumbnail) {
    const int row = m_model->rowOf(id);
    if (row < 0) {
        return;  // the item left the list, or belonged to an older run
    }
    if (thumbnail.origin == ThumbnailOrigin::StandIn) {
        // Shown where nothing better is yet; the real thumbnail is asked for behind every first
        // answer of its priority, so the screen fills with stand-ins first.
        const bool visible = row >= m_firstVisible && row <= m_lastVisible;
        m_queue->request(
            {ThumbnailQueue::Request{id, path, false, !m_pending.contains(id)}},
            visible ? ThumbnailQueue::Priority::Visible : ThumbnailQueue::Priority::Other);
        if (m_model->kindAt(row) == ExplorerItemModel::ItemKind::Image &&
            m_model->pathAt(row) == path) {
            m_model->fillThumbnail(row, path, thumbnail.picture);
        }
        return;
    }
    if (m_model->kindAt(row) == ExplorerItemModel::ItemKind::Placeholder) {
        m_early.insert(id, thumbnail);
        return;
    }
    if (m_model->pathAt(row) != path) {
        return;  // renamed meanwhile: the thumbnail of the new path is on its way
    }
    place(row, thumbnail);
    settle(id);
}

void ExplorerScan::place(int row, const Thumbnail& thumbnail) {
    const QString path = m_model->pathAt(row);
    if (thumbnail.vanished) {
        removeRow(row);
    } else if (thumbnail.ok()) {
        m_model->fillThumbnail(row, path, thumbnail.picture);
    } else {
        m_model->fillBroken(row, path, thumbnail.reason);
    }
}

void ExplorerScan::settle(quint64 id) {
    if (m_pending.remove(id) && m_pending.isEmpty()) {
        quitWaits();
    }
}

void ExplorerScan::removeRow(int row) {
    const quint64 id = m_model->idAt(row);
    m_queue->cancel(id);
    m_early.remove(id);
    m_model->removeItem(row);
    // Items before the fill position are filled ones; the fill position moves up with them.
    if (row < m_ItemCount) {
        --m_ItemCount;
    }
    settle(id);
}

void ExplorerScan::removeItem(int row) {
    if (row >= 0 && row < m_model->rowCount()) {
        removeRow(row);
    }
}

void ExplorerScan::renameItem(int row, const QString& newPath) {
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    m_model->renameItem(row, newPath);
    const quint64 id = m_model->idAt(row);
    const bool visible = row >= m_firstVisible && row <= m_lastVisible;
    if (m_model->kindAt(row) == ExplorerItemModel::ItemKind::Image &&
        (visible || m_pending.contains(id))) {
        // Whatever is being made for the old path is dropped when it comes.
        m_queue->request(
            {ThumbnailQueue::Request{id, newPath, true, !m_pending.contains(id)}},
            visible ? ThumbnailQueue::Priority::Visible : ThumbnailQueue::Priority::Other);
    }
}

void ExplorerScan::setVisibleRows(int first, int last) {
    m_firstVisible = std::max(0, first);
    m_lastVisible = last;
    m_model->markShown(m_firstVisible, m_lastVisible);
    prioritiseVisible();
}

void ExplorerScan::prioritiseVisible() {
    QList<ThumbnailQueue::Request> visible;
    const int last = std::min(m_lastVisible, m_model->rowCount() - 1);
    for (int row = m_firstVisible; row <= last; ++row) {
        // Placeholders and images still to be made this run were asked for under their ids
        // already: the queue moves them to the front. An image whose thumbnail was dropped to
        // keep within the memory budget is read back, wanted only while it stays on screen.
        const quint64 id = m_model->idAt(row);
        switch (m_model->kindAt(row)) {
            case ExplorerItemModel::ItemKind::Placeholder:
                visible.push_back(ThumbnailQueue::Request{id, QString(), true, false});
                break;
            case ExplorerItemModel::ItemKind::Image:
                visible.push_back(ThumbnailQueue::Request{id, m_model->pathAt(row), true,
                                                          !m_pending.contains(id)});
                break;
            default:
                break;
        }
    }
    m_queue->prioritise(visible);
}

}  // namespace lorvane
