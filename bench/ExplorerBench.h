#pragma once

#include <QStringList>

namespace lorvane::bench {

// thumbnails FOLDER [--runs N]: visits to the folder by a hidden explorer control, each in a
// process of its own (thumbnails-once) with a thumbnail cache of its own: a first visit (empty
// cache, "cold") and a second (filled cache, "warm"), N pairs after an untimed visit. Prints the
// item count, the seconds to the first and to the last thumbnail, thumbnails per second, where the
// thumbnails came from, and resident memory after each visit.
int runThumbnails(QStringList arguments);
// thumbnails-once FOLDER: one visit, in this process, through the cache at $XDG_CACHE_HOME.
int runThumbnailsOnce(QStringList arguments);

// list FOLDER: ExplorePath on a shown explorer control, with an empty thumbnail cache of its own.
// Prints the seconds until the list is painted at its full length, the cost of scrolling through
// it page by page while the thumbnails are still filling, the time until the thumbnails at the far
// end are painted once scrolled there (while filling, and after the scan), the seconds to the end
// of the scan, resident memory after it, and the cost of scrolling through the filled list.
int runList(QStringList arguments);

}  // namespace lorvane::bench
