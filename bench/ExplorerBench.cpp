#include "ExplorerBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <vector>

#include "BenchUtil.h"
#include "explorer/ExplorerItemModel.h"
#include "explorer/ExplorerListView.h"
#include "explorer/ExtensionLists.h"
#include "explorer/ImageExplore.h"
#include "explorer/ThumbnailCache.h"
#include "explorer/ThumbnailMaker.h"
#include "platform/Prompts.h"

namespace lorvane::bench {

namespace {

// A benchmark has nobody to answer questions; every prompt is answered as if cancelled.
class SilentPrompts : public Prompts {
public:
    MessageResult messageBox(const QString& text, MessageButtons, MessageIcon,
                             const QString&) override {
        QTextStream(stderr) << "message: " << text << Qt::endl;
        return MessageResult::Cancel;
    }
    QString inputBox(const QString&, const QString&, const QString&) override { return {}; }
};

double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct ScanTimes {
    int items = 0;
    int thumbnails = 0;          // items that got a thumbnail (some may be dropped since)
    double firstThumbnail = -1;  // seconds
    double end = 0;              // seconds
    qint64 pixelBytes = 0;       // the thumbnails held at the end
};

ScanTimes timeScan(ImageExplore& explore, const QString& folder) {
    ScanTimes times;
    ExplorerItemModel* items = explore.items();
    QElapsedTimer clock;
    QSet<quint64> made;
    const QMetaObject::Connection filled = QObject::connect(
        items, &QAbstractItemModel::dataChanged, items, [&](const QModelIndex& from) {
            if (items->kindAt(from.row()) == ExplorerItemModel::ItemKind::Thumbnail) {
                made.insert(items->idAt(from.row()));
                if (times.firstThumbnail < 0) {
                    times.firstThumbnail = double(clock.nsecsElapsed()) / 1e9;
                }
            }
        });
    clock.start();
    explore.ExplorePath(folder);
    times.end = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(filled);
    times.items = items->rowCount();
    times.thumbnails = int(made.size());
    times.pixelBytes = items->thumbnailBytes();
    return times;
}

// One visit to a folder by a process of its own (lorvane-bench thumbnails-once).
struct Visit {
    double items = 0;
    double thumbnails = 0;
    double first = 0;
    double last = 0;
    double rssAfter = 0;
    double pixelBytes = 0;
    double decoded = 0;
    double fromCache = 0;
    double fromExif = 0;
};

std::optional<Visit> visit(const QString& folder, const QString& cacheHome) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("thumbnails-once"), folder});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        QTextStream(stderr) << "thumbnails-once failed" << Qt::endl;
        return std::nullopt;
    }
    QHash<QString, double> figures;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() >= 2) {
            figures.insert(QString::fromUtf8(parts.at(0)), parts.at(1).toDouble());
        }
    }
    Visit one;
    one.items = figures.value(QStringLiteral("once.items"));
    one.thumbnails = figures.value(QStringLiteral("once.thumbnails"));
    one.first = figures.value(QStringLiteral("once.first")) / 1000;
    one.last = figures.value(QStringLiteral("once.last")) / 1000;
    one.rssAfter = figures.value(QStringLiteral("once.rss_after"));
    one.pixelBytes = figures.value(QStringLiteral("once.pixel_bytes"));
    one.decoded = figures.value(QStringLiteral("once.decoded"));
    one.fromCache = figures.value(QStringLiteral("once.from_cache"));
    one.fromExif = figures.value(QStringLiteral("once.from_exif"));
    return one;
}

bool takeFolder(const QStringList& arguments, const char* usage) {
    if (arguments.size() != 1 || !QFileInfo(arguments.first()).isDir()) {
        QTextStream(stderr) << "usage: lorvane-bench " << usage << Qt::endl;
        return false;
    }
    return true;
}

// Scrolls from top to bottom a page at a time, painting each page at once; ms per page.
std::pair<int, double> scrollThrough(QListView* list) {
    QScrollBar* bar = list->verticalScrollBar();
    const int page = std::max(1, bar->pageStep());
    int pages = 0;
    QElapsedTimer clock;
    clock.start();
    for (int value = 0; value <= bar->maximum(); value += page) {
        bar->setValue(value);
        list->viewport()->repaint();
        ++pages;
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    bar->setValue(0);
    return {pages, pages > 0 ? ms / pages : 0};
}

// Rows on screen, as the list tells the scan (with its line to spare above and below).
class RowsOnScreen {
public:
    explicit RowsOnScreen(ExplorerListView* list) {
        QObject::connect(list, &ExplorerListView::visibleRowsChanged, list,
                         [this](int first, int last) {
                             m_rows = {first, last};
                         });
    }
    // How many of the rows have their thumbnail (or the broken-image picture), of how many.
    std::pair<int, int> done(const ExplorerItemModel* items) const {
        int made = 0;
        for (int row = m_rows.first; row <= m_rows.second; ++row) {
            if (items->kindAt(row) == ExplorerItemModel::ItemKind::Thumbnail ||
                items->kindAt(row) == ExplorerItemModel::ItemKind::Broken) {
                ++made;
            }
        }
        return {made, m_rows.second - m_rows.first + 1};
    }

private:
    std::pair<int, int> m_rows{0, -1};
};

// Scrolls the list to where (the scroll bar's value); ms until the first thumbnail there is
// painted, and until every item on screen there (and a line to spare) has its thumbnail painted;
// -1 when not within 10 s. Events run meanwhile, as they do for a user.
std::pair<double, double> msToShow(QListView* list, const ExplorerItemModel* items,
                                   const RowsOnScreen& rows, int where) {
    QScrollBar* bar = list->verticalScrollBar();
    QElapsedTimer clock;
    clock.start();
    bar->setValue(where);
    list->viewport()->repaint();
    const int before = rows.done(items).first;
    double first = -1;
    for (;;) {
        const auto [made, wanted] = rows.done(items);
        if (first < 0 && made > before) {
            list->viewport()->repaint();
            first = double(clock.nsecsElapsed()) / 1e6;
        }
        if (made == wanted) {
            list->viewport()->repaint();
            return {first < 0 ? 0 : first, double(clock.nsecsElapsed()) / 1e6};
        }
        if (clock.elapsed() > 10000) {
            return {first, -1};
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
}

}  // namespace

int runThumbnailsOnce(QStringList arguments) {
    if (!takeFolder(arguments, "thumbnails-once FOLDER")) {
        return 2;
    }
    SilentPrompts prompts;
    // Where each thumbnail came from, counted as the workers make them.
    std::array<std::atomic<int>, 4> origins{};
    const ThumbnailCache cache(ThumbnailCache::DefaultRoot());
    const double residentBefore = residentMiB();
    ImageExplore explore(prompts);
    explore.SetExt(QString(ExplorerExtensions));
    explore.setThumbnailMaker([&cache, &origins](const QString& path, bool standInWillDo) {
        Thumbnail thumbnail = MakeThumbnail(path, cache, standInWillDo);
        ++origins[size_t(thumbnail.origin)];
        return thumbnail;
    });
    const ScanTimes times = timeScan(explore, arguments.first());
    report(QStringLiteral("once.items"), times.items, QStringLiteral("items"));
    report(QStringLiteral("once.thumbnails"), times.thumbnails, QStringLiteral("thumbnails"));
    report(QStringLiteral("once.first"), times.firstThumbnail * 1000, QStringLiteral("ms"));
    report(QStringLiteral("once.last"), times.end * 1000, QStringLiteral("ms"));
    report(QStringLiteral("once.rss_before"), residentBefore, QStringLiteral("MiB"));
    report(QStringLiteral("once.rss_after"), residentMiB(), QStringLiteral("MiB"));
    report(QStringLiteral("once.pixel_bytes"), double(times.pixelBytes) / (1024 * 1024),
           QStringLiteral("MiB"));
    report(QStringLiteral("once.decoded"), origins[size_t(ThumbnailOrigin::Decoded)],
           QStringLiteral("thumbnails"));
    report(QStringLiteral("once.from_cache"), origins[size_t(ThumbnailOrigin::Cache)],
           QStringLiteral("thumbnails"));
    report(QStringLiteral("once.from_exif"), origins[size_t(ThumbnailOrigin::EmbeddedPreview)],
           QStringLiteral("thumbnails"));
    return 0;
}

int runThumbnails(QStringList arguments) {
    const int runs = takeRuns(arguments, 3);
    if (!takeFolder(arguments, "thumbnails FOLDER [--runs N]")) {
        return 2;
    }
    const QString folder = arguments.first();

    // Each visit is a process of its own, as a user's second visit after a restart is; the first
    // of a pair finds the thumbnail cache empty (cold), the second finds it filled (warm). One
    // untimed visit first reads the files into the page cache and loads the plugins, so "cold"
    // means an empty thumbnail cache, not a cold disk.
    {
        QTemporaryDir throwaway;
        if (!visit(folder, throwaway.path())) {
            return 1;
        }
    }
    std::vector<Visit> colds;
    std::vector<Visit> warms;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir cacheHome;
        std::optional<Visit> cold = visit(folder, cacheHome.path());
        std::optional<Visit> warm = visit(folder, cacheHome.path());
        if (!cold || !warm) {
            return 1;
        }
        colds.push_back(*cold);
        warms.push_back(*warm);
    }
    const auto medianOf = [](const std::vector<Visit>& visits, double Visit::*figure) {
        std::vector<double> values;
        for (const Visit& one : visits) {
            values.push_back(one.*figure);
        }
        return median(values);
    };
    const double coldLast = medianOf(colds, &Visit::last);
    const double warmLast = medianOf(warms, &Visit::last);
    const Visit& lastCold = colds.back();
    const Visit& lastWarm = warms.back();
    report(QStringLiteral("thumbnails.items"), lastCold.items, QStringLiteral("items"));
    report(QStringLiteral("thumbnails.cold_first"), medianOf(colds, &Visit::first) * 1000,
           QStringLiteral("ms"));
    report(QStringLiteral("thumbnails.cold_last"), coldLast * 1000, QStringLiteral("ms"));
    report(QStringLiteral("thumbnails.cold_rate"),
           coldLast > 0 ? lastCold.thumbnails / coldLast : 0, QStringLiteral("thumbnails/s"));
    report(QStringLiteral("thumbnails.cold_decoded"), lastCold.decoded,
           QStringLiteral("thumbnails"));
    report(QStringLiteral("thumbnails.cold_from_exif"), lastCold.fromExif,
           QStringLiteral("thumbnails"));
    report(QStringLiteral("thumbnails.cold_rss_after"), lastCold.rssAfter, QStringLiteral("MiB"));
    report(QStringLiteral("thumbnails.warm_first"), medianOf(warms, &Visit::first) * 1000,
           QStringLiteral("ms"));
    report(QStringLiteral("thumbnails.warm_last"), warmLast * 1000, QStringLiteral("ms"));
    report(QStringLiteral("thumbnails.warm_rate"),
           warmLast > 0 ? lastWarm.thumbnails / warmLast : 0, QStringLiteral("thumbnails/s"));
    report(QStringLiteral("thumbnails.warm_from_cache"), lastWarm.fromCache,
           QStringLiteral("thumbnails"));
    report(QStringLiteral("thumbnails.warm_rss_after"), lastWarm.rssAfter, QStringLiteral("MiB"));
    report(QStringLiteral("thumbnails.warm_vs_cold"), warmLast > 0 ? coldLast / warmLast : 0,
           QStringLiteral("x"));
    report(QStringLiteral("thumbnails.pixel_bytes"), lastWarm.pixelBytes, QStringLiteral("MiB"));
    return 0;
}

int runList(QStringList arguments) {
    if (!takeFolder(arguments, "list FOLDER")) {
        return 2;
    }
    const QString folder = arguments.first();
    // A thumbnail cache of its own, empty: the list is measured on a first visit.
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.path()));
    SilentPrompts prompts;
    ImageExplore explore(prompts);
    explore.SetExt(QString(ExplorerExtensions));
    explore.resize(1280, 800);
    explore.show();
    auto* list = static_cast<ExplorerListView*>(explore.lv());
    ExplorerItemModel* items = explore.items();
    const RowsOnScreen rows(list);

    QElapsedTimer clock;
    std::optional<double> shown;
    std::pair<int, double> scrollWhileFilling{0, 0};
    std::pair<double, double> farEndWhileFilling{-1, -1};
    bool listed = false;
    QObject::connect(items, &QAbstractItemModel::modelReset, items,
                     [&] { listed = items->rowCount() > 0; });
    // The first paint of the list after it was given its full length.
    class PaintWatch : public QObject {
    public:
        std::function<void()> painted;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && painted) {
                const bool handled = QObject::eventFilter(watched, event);
                painted();
                return handled;
            }
            return false;
        }
    } watch;
    watch.painted = [&] {
        if (!listed || shown) {
            return;
        }
        shown = double(clock.nsecsElapsed()) / 1e9;
        // Scroll while the scan still fills, from inside its wait, as a user would.
        QTimer::singleShot(0, list, [&] { scrollWhileFilling = scrollThrough(list); });
    };
    list->viewport()->installEventFilter(&watch);
    // Once every item has its name (the thumbnails still coming), jump to the end of the list,
    // far from where the scan began.
    bool farEndAsked = false;
    QObject::connect(items, &QAbstractItemModel::dataChanged, items, [&] {
        const int last = items->rowCount() - 1;
        if (farEndAsked || last < 0 ||
            items->kindAt(last) == ExplorerItemModel::ItemKind::Placeholder) {
            return;
        }
        farEndAsked = true;
        QTimer::singleShot(0, list, [&] {
            farEndWhileFilling = msToShow(list, items, rows, list->verticalScrollBar()->maximum());
        });
    });

    clock.start();
    explore.ExplorePath(folder);
    const double end = double(clock.nsecsElapsed()) / 1e9;
    const double residentAfterScan = residentMiB();
    list->viewport()->removeEventFilter(&watch);
    const auto scrollFilled = scrollThrough(list);
    // After the scan most thumbnails are no longer held: those the scrolling just showed at the
    // end still are, those in the middle were dropped and come back (from the disk cache, or
    // decoded again when the pictures are too small to be cached) when they come on screen.
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    const std::pair<double, double> farEndAfterScan = msToShow(list, items, rows, bar->maximum());
    bar->setValue(0);
    QCoreApplication::processEvents();
    const std::pair<double, double> middleAfterScan =
        msToShow(list, items, rows, bar->maximum() / 2);

    report(QStringLiteral("list.items"), items->rowCount(), QStringLiteral("items"));
    report(QStringLiteral("list.full_length_shown"), shown.value_or(-1), QStringLiteral("s"));
    report(QStringLiteral("list.scroll_while_filling"), scrollWhileFilling.second,
           QStringLiteral("ms/page"));
    report(QStringLiteral("list.pages"), scrollFilled.first, QStringLiteral("pages"));
    report(QStringLiteral("list.scan_end"), end, QStringLiteral("s"));
    report(QStringLiteral("list.scroll_filled"), scrollFilled.second, QStringLiteral("ms/page"));
    report(QStringLiteral("list.far_end_first_while_filling"), farEndWhileFilling.first,
           QStringLiteral("ms"));
    report(QStringLiteral("list.far_end_all_while_filling"), farEndWhileFilling.second,
           QStringLiteral("ms"));
    report(QStringLiteral("list.far_end_first_after_scan"), farEndAfterScan.first,
           QStringLiteral("ms"));
    report(QStringLiteral("list.far_end_all_after_scan"), farEndAfterScan.second,
           QStringLiteral("ms"));
    report(QStringLiteral("list.middle_first_after_scan"), middleAfterScan.first,
           QStringLiteral("ms"));
    report(QStringLiteral("list.middle_all_after_scan"), middleAfterScan.second,
           QStringLiteral("ms"));
    report(QStringLiteral("list.thumbnail_bytes"), double(items->thumbnailBytes()) / (1024 * 1024),
           QStringLiteral("MiB"));
    report(QStringLiteral("list.rss_after_scan"), residentAfterScan, QStringLiteral("MiB"));
    report(QStringLiteral("list.rss"), residentMiB(), QStringLiteral("MiB"));
    return 0;
}

}  // namespace lorvane::bench
