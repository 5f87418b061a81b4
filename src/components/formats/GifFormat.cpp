#include "components/formats/FormatHandler.h"
#include "components/formats/GifFrames.h"
#include "components/formats/HeaderBytes.h"
#include "components/formats/QtImageIO.h"

namespace lorvane {

namespace {

constexpr qint64 kHeadBytes = qint64(64) * 1024;

// Read by Qt's GIF reader, every frame composed as it is shown; tiles of one picture shown with
// no delay between them make one frame, the picture as browsers show it.
class GifFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Gif; }
    const char* name() const override { return "GIF"; }
    QList<QByteArray> qtNames() const override { return {"gif"}; }
    bool checksItsOwnSize() const override { return true; }

    std::optional<ImageHeader> sniff(const QByteArray& head, const QString&) const override {
        const HeaderBytes b(head);
        if (!b.startsWith(0, "GIF87a") && !b.startsWith(0, "GIF89a")) {
            return std::nullopt;
        }
        return ImageHeader{ImageFormat::Gif, "gif", 8, DeclaredSize(b.le16(6), b.le16(8))};
    }

    DecodedImage decode(const DecodeRequest& request) const override {
        // The file's first bytes tell for almost every GIF (its first frame has a delay, or is
        // not a tile); a run of tiles is followed to its end.
        GifTiles tiles = GifLeadingTiles(request.device->peek(kHeadBytes));
        if (!tiles.known) {
            tiles = GifLeadingTiles(request.bytes());
        }
        return DecodeWithQt(request, "gif", ImageFormat::Gif, tiles.count - 1);
    }
};

}  // namespace

const FormatHandler& GifFormatHandler() {
    static const GifFormat handler;
    return handler;
}

}  // namespace lorvane
