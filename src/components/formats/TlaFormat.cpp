#include "components/formats/DecodeSupport.h"
#include "components/formats/FormatHandler.h"

namespace lorvane {

namespace {

// TLA files are listed with the program's types, but no decoder for them exists: any file of
// that name that no other handler recognises fails with a reason that says so.
class TlaFormat final : public FormatHandler {
public:
    ImageFormat format() const override { return ImageFormat::Unknown; }
    const char* name() const override { return "TLA"; }

    std::optional<ImageHeader> sniff(const QByteArray&, const QString& suffix) const override {
        if (suffix != QLatin1String("tla")) {
            return std::nullopt;
        }
        return ImageHeader{};
    }

    DecodedImage decode(const DecodeRequest&) const override {
        return DecodeFailure(
            QStringLiteral("TLA images cannot be opened: no decoder for them exists"));
    }
};

}  // namespace

const FormatHandler& TlaFormatHandler() {
    static const TlaFormat handler;
    return handler;
}

}  // namespace lorvane
