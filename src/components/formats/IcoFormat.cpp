#include <algorithm>
#include <utility>

#include "components/formats/FormatHandler.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/PngHeader.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

bool isIcon(const HeaderBytes& b) {
    const int type = b.le16(2);
    const int count = b.le16(4);
    if (b.le16(0) != 0 || (type != 1 && type != 2) || count < 1) {
        return false;
    }
    const qsizetype firstData = b.le32(6 + 12);
    return b.u8(6 + 3) == 0 && firstData >= 6 + 16 * qsizetype(count);
}

// The first entry's depth (the directory's bit count doubles as a cursor's hot spot, so it is
// read from the entry's own header) and the largest entry's size (0 in the directory is 256).
std::pair<int, QSize> iconEntries(const HeaderBytes& b) {
    const qsizetype data = b.le32(6 + 12);
    const int bits = IsPngAt(b, data) ? PngBitsAt(b, data) : b.le16(data + 14);
    QSize largest;
    for (int i = 0; i < b.le16(4) && b.has(6 + 16 * i, 16); ++i) {
        const int width = b.u8(6 + 16 * i) == 0 ? 256 : b.u8(6 + 16 * i);
        const int height = b.u8(6 + 16 * i + 1) == 0 ? 256 : b.u8(6 + 16 * i + 1);
        if (largest.isEmpty() || width * height > largest.width() * largest.height()) {
            largest = QSize(width, height);
        }
    }
    return {bits, largest};
}

// Icons (type 1) and cursors (type 2): every entry, PNG ones too, the largest first.
class IconFormat final : public FormatHandler {
public:
    explicit IconFormat(bool cursor) : m_cursor(cursor) {}

    ImageFormat format() const override { return m_cursor ? ImageFormat::Cur : ImageFormat::Ico; }
    const char* name() const override { return m_cursor ? "CUR" : "ICO"; }
    QList<QByteArray> qtNames() const override {
        return {m_cursor ? QByteArray("cur") : QByteArray("ico")};
    }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!isIcon(b) || (b.le16(2) == 2) != m_cursor) {
            return std::nullopt;
        }
        const auto [bits, size] = iconEntries(b);
        return ImageHeader{format(), m_cursor ? "cur" : "ico", bits, size};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        // All entries, even for a reduced decode: the largest is wanted, not the first.
        DecodeRequest whole = request;
        whole.maxSize = {};
        DecodedImage result = DecodeWithQt(whole, m_cursor ? "cur" : "ico", format());
        // Entries of equal size keep the file's order, the deepest of them listed first by most
        // writers.
        std::stable_sort(result.frames.begin(), result.frames.end(),
                         [](const QImage& a, const QImage& b) {
                             return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
                         });
        return result;
    }

private:
    bool m_cursor;
};

}  // namespace

const FormatHandler& IcoFormatHandler() {
    static const IconFormat handler(false);
    return handler;
}

const FormatHandler& CurFormatHandler() {
    static const IconFormat handler(true);
    return handler;
}

}  // namespace lorvane
