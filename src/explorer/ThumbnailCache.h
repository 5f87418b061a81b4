#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace lorvane {

// The desktop's shared thumbnail cache, as the freedesktop Thumbnail Managing Standard lays it
// out under one root folder ($XDG_CACHE_HOME/thumbnails):
//
//   normal/<md5>.png   up to 128 x 128, made by any program
//   large/<md5>.png    up to 256 x 256, made by any program, and by us
//   fail/lorvane-<version>/<md5>.png   our own record that a file could not be made into one
//
// <md5> is the MD5 of the file's URI (file:///..., escaped as GLib escapes it, which is what
// the desktop's file managers hash). A thumbnail is valid while its Thumb::URI is the file's,
// its Thumb::MTime is the file's modification time in whole seconds, and its Thumb::Size, where
// present, is the file's size; anything else (another file, a stale or unreadable thumbnail) is
// treated as absent and replaced when we make a new one.
//
// We write PNG (8-bit RGBA, not interlaced) with Thumb::URI, Thumb::MTime, Thumb::Size,
// Thumb::Image::Width, Thumb::Image::Height and Software as tEXt chunks, under a temporary name
// in the same folder that is then renamed over the final one, so a reader never sees half a file;
// files are made 0600 and missing folders 0700. Files inside the cache folder itself are never
// given thumbnails.
//
// Reentrant and without state beyond the root: every call reads or writes the file system
// afresh, so workers on several threads (and other programs) may use the cache at once.
class ThumbnailCache {
public:
    // What the cache needs to know of an original file.
    struct Original {
        QString path;  // absolute, cleaned
        QString uri;
        qint64 mtime = 0;  // seconds since the epoch
        qint64 size = 0;   // bytes
    };

    struct Found {
        QImage image;
        QSize imageSize;  // the original's size as the thumbnail records it; invalid if it does not
    };

    // The largest thumbnails the cache holds, by folder.
    static constexpr int kNormalSide = 128;
    static constexpr int kLargeSide = 256;

    // root: the thumbnails folder itself. software: the program's name and version, as written
    // into the Software key and used for the failure folder ("Lorvane 1.1.0.0" gives
    // fail/lorvane-1.1.0.0).
    explicit ThumbnailCache(QString root, QString software = DefaultSoftware());

    // $XDG_CACHE_HOME/thumbnails when XDG_CACHE_HOME is set and not blank, else
    // $HOME/.cache/thumbnails.
    static QString DefaultRoot();
    // "Lorvane <version>".
    static QString DefaultSoftware();

    // file:// and the absolute path, escaped as GLib's g_filename_to_uri does.
    static QString UriOf(const QString& path);
    // The thumbnail's file name: the lower-case hex MD5 of the URI, and ".png".
    static QString FileNameOf(const QString& uri);

    const QString& root() const { return m_root; }
    QString largeFolder() const;
    QString normalFolder() const;
    QString failFolder() const;

    // The original's URI, modification time and size; nothing when it is not a readable regular
    // file (the standard has no thumbnails for files we cannot read) or lies inside the cache.
    std::optional<Original> originalOf(const QString& path) const;
    // Whether path lies inside the cache folder.
    bool covers(const QString& path) const;

    // A valid large (or normal) thumbnail of the original; a null image when there is none.
    Found findLarge(const Original& original) const;
    Found findNormal(const Original& original) const;
    // Why the original could not be made into a thumbnail, when we recorded that for its current
    // version; nothing when we did not.
    std::optional<QString> findFailure(const Original& original) const;

    // Writes image (at most 256 x 256) as the original's large thumbnail; imageSize is the
    // original's size. False when it could not be written (the cache is then simply not used).
    bool storeLarge(const Original& original, const QImage& image, QSize imageSize) const;
    // Records that the original could not be made into a thumbnail, and why.
    bool storeFailure(const Original& original, const QString& reason) const;

private:
    Found find(const QString& folder, int largestSide, const Original& original) const;
    bool store(const QString& folder, const Original& original, const QImage& image,
               QSize imageSize, const QString& reason) const;

    QString m_root;
    QString m_canonicalRoot;
    QString m_software;
};

}  // namespace lorvane
