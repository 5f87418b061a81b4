#include "explorer/ThumbnailCache.h"

#include "app/FileNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>

#include <array>
#include <cstdio>

#include <zlib.h>

namespace lorvane {

namespace {

const char kUriKey[] = "Thumb::URI";
const char kMTimeKey[] = "Thumb::MTime";
const char kSizeKey[] = "Thumb::Size";
const char kWidthKey[] = "Thumb::Image::Width";
const char kHeightKey[] = "Thumb::Image::Height";
const char kSoftwareKey[] = "Software";
// PNG's own keyword for a description of the picture: the reason a failure was recorded.
const char kDescriptionKey[] = "Description";

// Thumbnails larger than this are not ours to read (the standard's largest is 1024 x 1024); the
// header says so before anything is decoded.
constexpr int kLargestReadable = 1024;

// GLib escapes every byte of a path but these (RFC 2396's unreserved characters and the ones a
// path may hold as they are).
bool StaysUnescaped(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '!':
        case '~':
        case '*':
        case '\'':
        case '(':
        case ')':
        case '/':
        case '&':
        case '=':
        case ':':
        case '@':
        case '+':
        case '$':
        case ',':
            return true;
        default:
            return false;
    }
}

QString AbsoluteCleanPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool IsInside(const QString& path, const QString& folder) {
    return !folder.isEmpty() && path.startsWith(folder + QLatin1Char('/'));
}

quint32 Crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

void AppendBigEndian(QByteArray& out, quint32 value) {
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8));
    out.append(char(value));
}

// A PNG chunk: length, type, data, CRC of type and data.
QByteArray Chunk(const char* type, const QByteArray& data) {
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray chunk;
    AppendBigEndian(chunk, quint32(data.size()));
    chunk.append(body);
    AppendBigEndian(chunk, Crc32(body));
    return chunk;
}

// A tEXt chunk: Latin-1 keyword, NUL, Latin-1 text. (Qt would write long values as zTXt; plain
// tEXt is what every reader of the standard understands.)
QByteArray TextChunk(const char* key, const QString& value) {
    return Chunk("tEXt", QByteArray(key) + '\0' + value.toLatin1());
}

// The image as the standard asks: 8-bit RGBA, not interlaced, with the given chunks before the
// pixels. Written here rather than by Qt because the cache is written once for every file seen:
// each row filtered by "Sub" and deflated as runs makes smaller files than Qt's writer at its
// fastest setting, in about a third of its time.
QByteArray EncodePng(const QImage& image, const QByteArray& chunks) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull()) {
        return {};
    }
    constexpr int kBytesPerPixel = 4;
    const qsizetype stride = qsizetype(rgba.width()) * kBytesPerPixel;
    QByteArray filtered((stride + 1) * rgba.height(), Qt::Uninitialized);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        auto* out = reinterpret_cast<uchar*>(filtered.data()) + y * (stride + 1);
        out[0] = 1;  // Sub: each byte less the one a pixel to its left
        for (qsizetype x = 0; x < stride; ++x) {
            out[1 + x] = uchar(row[x] - (x >= kBytesPerPixel ? row[x - kBytesPerPixel] : 0));
        }
    }
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) {
        return {};
    }
    QByteArray compressed(qsizetype(deflateBound(&stream, uLong(filtered.size()))),
                          Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(filtered.data());
    stream.avail_in = uInt(filtered.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = uInt(compressed.size());
    const int result = deflate(&stream, Z_FINISH);
    compressed.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        return {};
    }
    QByteArray header;
    AppendBigEndian(header, quint32(rgba.width()));
    AppendBigEndian(header, quint32(rgba.height()));
    header.append(char(8)).append(char(6));                  // 8 bits, RGBA
    header.append(char(0)).append(char(0)).append(char(0));  // deflate, adaptive, no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + chunks +
           Chunk("IDAT", compressed) + Chunk("IEND", QByteArray());
}

bool EnsureFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) {
        return true;
    }
    if (info.exists()) {
        return false;
    }
    const QString parent = info.absolutePath();
    if (parent != path && !EnsureFolder(parent)) {
        return false;
    }
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
           QFileInfo(path).isDir();
}

}  // namespace

ThumbnailCache::ThumbnailCache(QString root, QString software)
    : m_root(QDir::cleanPath(QFileInfo(root).absoluteFilePath())),
      m_canonicalRoot(QFileInfo(m_root).canonicalFilePath()),
      m_software(std::move(software)) {}

QString ThumbnailCache::DefaultRoot() {
    const QString cacheHome = qEnvironmentVariable("XDG_CACHE_HOME").trimmed();
    if (!cacheHome.isEmpty()) {
        return cacheHome + QStringLiteral("/thumbnails");
    }
    return QDir::homePath() + QStringLiteral("/.cache/thumbnails");
}

QString ThumbnailCache::DefaultSoftware() {
    return QStringLiteral("Lorvane " LORVANE_VERSION_TEXT);
}

QString ThumbnailCache::UriOf(const QString& path) {
    static const char kHex[] = "0123456789ABCDEF";
    QString uri = QStringLiteral("file://");
    for (const char byte : NativeName(AbsoluteCleanPath(path))) {
        const auto c = static_cast<unsigned char>(byte);
        if (StaysUnescaped(c)) {
            uri.append(QLatin1Char(char(c)));
        } else {
            uri.append(QLatin1Char('%'))
                .append(QLatin1Char(kHex[c >> 4]))
                .append(QLatin1Char(kHex[c & 0xF]));
        }
    }
    return uri;
}

QString ThumbnailCache::FileNameOf(const QString& uri) {
    return QString::fromLatin1(
               QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QString ThumbnailCache::largeFolder() const {
    return m_root + QStringLiteral("/large");
}

QString ThumbnailCache::normalFolder() const {
    return m_root + QStringLiteral("/normal");
}

QString ThumbnailCache::failFolder() const {
    QString name = m_software.toLower();
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return m_root + QStringLiteral("/fail/") + name;
}

bool ThumbnailCache::covers(const QString& path) const {
    const QString absolute = AbsoluteCleanPath(path);
    return absolute == m_root || IsInside(absolute, m_root) || IsInside(absolute, m_canonicalRoot);
}

std::optional<ThumbnailCache::Original> ThumbnailCache::originalOf(const QString& path) const {
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable() || covers(path)) {
        return std::nullopt;
    }
    Original original;
    original.path = AbsoluteCleanPath(path);
    original.uri = UriOf(original.path);
    original.mtime = info.lastModified().toSecsSinceEpoch();
    original.size = info.size();
    return original;
}

ThumbnailCache::Found ThumbnailCache::find(const QString& folder, int largestSide,
                                           const Original& original) const {
    QImageReader reader(folder + QLatin1Char('/') + FileNameOf(original.uri), "png");
    const QSize header = reader.size();
    if (!header.isValid() || header.width() > std::max(largestSide, kLargestReadable) ||
        header.height() > std::max(largestSide, kLargestReadable)) {
        return {};
    }
    // The keys may follow the pixels (ImageMagick writes them last), so the whole file is read.
    const QImage image = reader.read();
    if (image.isNull() || image.text(QLatin1String(kUriKey)) != original.uri) {
        return {};
    }
    bool ok = false;
    if (image.text(QLatin1String(kMTimeKey)).trimmed().toLongLong(&ok) != original.mtime || !ok) {
        return {};
    }
    const QString size = image.text(QLatin1String(kSizeKey)).trimmed();
    if (!size.isEmpty() && (size.toLongLong(&ok) != original.size || !ok)) {
        return {};
    }
    Found found;
    found.image = image;
    bool widthOk = false;
    bool heightOk = false;
    const int width = image.text(QLatin1String(kWidthKey)).trimmed().toInt(&widthOk);
    const int height = image.text(QLatin1String(kHeightKey)).trimmed().toInt(&heightOk);
    if (widthOk && heightOk && width > 0 && height > 0) {
        found.imageSize = QSize(width, height);
    }
    return found;
}

ThumbnailCache::Found ThumbnailCache::findLarge(const Original& original) const {
    return find(largeFolder(), kLargeSide, original);
}

ThumbnailCache::Found ThumbnailCache::findNormal(const Original& original) const {
    return find(normalFolder(), kNormalSide, original);
}

std::optional<QString> ThumbnailCache::findFailure(const Original& original) const {
    const Found found = find(failFolder(), kLargestReadable, original);
    if (found.image.isNull()) {
        return std::nullopt;
    }
    return found.image.text(QLatin1String(kDescriptionKey));
}

bool ThumbnailCache::storeLarge(const Original& original, const QImage& image,
                                QSize imageSize) const {
    if (image.isNull() || image.width() > kLargeSide || image.height() > kLargeSide) {
        return false;
    }
    return store(largeFolder(), original, image, imageSize, QString());
}

bool ThumbnailCache::storeFailure(const Original& original, const QString& reason) const {
    QImage empty(1, 1, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    return store(failFolder(), original, empty, QSize(), reason);
}

bool ThumbnailCache::store(const QString& folder, const Original& original, const QImage& image,
                           QSize imageSize, const QString& reason) const {
    if (!EnsureFolder(folder)) {
        return false;
    }
    QByteArray text =
        TextChunk(kUriKey, original.uri) + TextChunk(kMTimeKey, QString::number(original.mtime)) +
        TextChunk(kSizeKey, QString::number(original.size)) + TextChunk(kSoftwareKey, m_software);
    if (imageSize.isValid()) {
        text += TextChunk(kWidthKey, QString::number(imageSize.width())) +
                TextChunk(kHeightKey, QString::number(imageSize.height()));
    }
    if (!reason.isEmpty()) {
        text += TextChunk(kDescriptionKey, reason);
    }
    const QByteArray png = EncodePng(image, text);
    if (png.isEmpty()) {
        return false;
    }

    // Written under a temporary name beside the final one (made 0600) and renamed over it, so
    // no reader sees half a file. Not synced to disk first: a thumbnail lost to a crash is made
    // again, and a sync for each of thousands of them would cost more than making them.
    QTemporaryFile file(folder + QStringLiteral("/.lorvane-XXXXXX.png"));
    if (!file.open() || file.write(png) != png.size() || !file.flush()) {
        return false;
    }
    const QString target = folder + QLatin1Char('/') + FileNameOf(original.uri);
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        return false;
    }
    file.setAutoRemove(false);
    return true;
}

}  // namespace lorvane
