#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "explorer/ThumbnailQueue.h"

class QEventLoop;

namespace lorvane {

class ExplorerItemModel;

// The explorer's scan of one folder, without a window: it owns the item list and fills it.
//
// run() lists the folder and gives the list its full length at once (placeholders), then fills
// every item with its name and path in list order (folders with the folder picture, images with
// the loading picture), yielding after the first item and every 20th; once the first item is
// filled and the scan has yielded, firstItemFilled() tells the host to select and report it. The
// thumbnails are asked for right after the listing, those on screen first (setVisibleRows), and
// replace the loading pictures as they come, in whatever order (a blurred stand-in from the
// cache's small thumbnails first, where there is one and no large one); run() returns when every
// image has its thumbnail or its broken-image picture, or has left the list because its file is
// gone.
//
// A run started while another waits or yields (a newer folder chosen meanwhile, also from a slot
// the older run's changes called) makes the older one stale: it changes nothing more and returns
// Overtaken as soon as control comes back to it. The same happens when the scan is destroyed
// during a run, so the caller must not touch it after an Overtaken run.
//
// UI thread only; thumbnails are made on the queue's worker threads.
class ExplorerScan : public QObject {
    Q_OBJECT

public:
    enum class Outcome { Ended, Overtaken };

    explicit ExplorerScan(QObject* parent = nullptr);
    ~ExplorerScan() override;

    ExplorerItemModel* model() const { return m_model; }

    // What lets pending events run at the yield points; QCoreApplication::processEvents unless
    // set.
    void setYield(std::function<void()> yield);
    // What makes each thumbnail (MakeThumbnail through the shared cache at
    // ThumbnailCache::DefaultRoot() unless set), on which loader (the program's, or without one
    // a loader of the scan's own with `threads` workers, one per core when 0). Takes effect for
    // the next run.
    void setThumbnailMaker(ThumbnailQueue::Maker maker, int threads = 0);
    void setLoader(ImageLoader* loader);

    // Shows the folder (see above). extList: the installed extension list (HasListedExtension).
    Outcome run(const QString& extList, const QString& path);

    // The image items (not the folders), in list order.
    const QStringList& ImagePaths() const;
    // Items filled by the current (or last) run so far.
    int ItemCount() const { return m_ItemCount; }
    // True when no run is under way.
    bool StopScan() const { return m_StopScan; }

    // The rows on screen (inclusive; first > last for none). Their thumbnails are made before
    // the others, and the order follows each new call.
    void setVisibleRows(int first, int last);

    // The item at row leaves the list (its file was deleted or moved).
    void removeItem(int row);
    // The item at row now stands for newPath (its file was renamed); its picture stays.
    void renameItem(int row, const QString& newPath);

Q_SIGNALS:
    // The first item of a run has its name, and the run has yielded once since: the host selects
    // and reports it. Emitted again at the end of the run should that item have left the list
    // meanwhile, for the item then first.
    void firstItemFilled();

private:
    void onMade(quint64 id, const QString& path, const Thumbnail& thumbnail);
    void place(int row, const Thumbnail& thumbnail);
    void removeRow(int row);
    void settle(quint64 id);
    void prioritiseVisible();
    void quitWaits();
    void makeQueue();

    ExplorerItemModel* m_model = nullptr;
    ThumbnailQueue* m_queue = nullptr;
    ThumbnailQueue::Maker m_maker;
    ImageLoader* m_loader = nullptr;
    int m_threads = 0;
    bool m_queueOutdated = false;
    std::function<void()> m_yield;

    quint64 m_generation = 0;
    int m_ItemCount = 0;
    bool m_StopScan = false;
    QSet<quint64> m_pending;            // images of the run still without their picture
    QHash<quint64, Thumbnail> m_early;  // made before their item had its name
    QList<QEventLoop*> m_waits;         // runs waiting for thumbnails, innermost last
    int m_firstVisible = 0;
    int m_lastVisible = -1;
};

}  // namespace lorvane
