// Our handlers inside Qt's image I/O, so that a plain QImageReader reads the formats Qt lacks the
// way the viewer does: the same sniffing, limits and decoders, risky ones in the sandboxed helper.

// Built into the program, registered by RegisterFormatsWithQt rather than loaded from a folder.
#define QT_STATICPLUGIN

#include <QFile>
#include <QFileInfo>
#include <QImageIOPlugin>
#include <QtPlugin>

#include <mutex>
#include <optional>

#include "components/ImageCodecs.h"
#include "components/formats/FormatRegistry.h"

namespace lorvane {

namespace {

// Enough for every sniff to tell the type (the Photo CD signature lies at 2048, an SVG's root
// element within 4096); sizes that lie further are simply not known before the decode.
constexpr qint64 kSniffBytes = 8192;

QString suffixOf(const QIODevice* device) {
    const auto* file = qobject_cast<const QFile*>(device);
    return file != nullptr ? QFileInfo(file->fileName()).suffix().toLower() : QString();
}

// The offered handler these bytes belong to, with its header; no handler for any other bytes.
Sniffed sniffOffered(QIODevice* device, qint64 bytes) {
    if (device == nullptr || !device->isOpen() || !device->isReadable()) {
        return {};
    }
    const Sniffed sniffed = SniffFormat(device->peek(bytes), suffixOf(device));
    if (sniffed.handler == nullptr || !sniffed.handler->offeredToQt()) {
        return {};
    }
    return sniffed;
}

class FormatIOHandler final : public QImageIOHandler {
public:
    bool canRead() const override {
        const Sniffed sniffed = sniffOffered(device(), kSniffBytes);
        if (sniffed.handler == nullptr || (m_decoded && m_next >= m_decoded->frames.size())) {
            return false;
        }
        setFormat(sniffed.handler->qtNames().value(0));
        return true;
    }

    bool read(QImage* image) override {
        if (!decode() || m_next >= m_decoded->frames.size()) {
            return false;
        }
        *image = m_decoded->frames.at(m_next++);
        return true;
    }

    bool supportsOption(ImageOption option) const override { return option == Size; }

    QVariant option(ImageOption option) const override {
        if (option != Size) {
            return {};
        }
        if (m_decoded) {
            return m_decoded->frames.value(0).size();
        }
        const qint64 at = device() != nullptr ? device()->pos() : 0;
        const Sniffed sniffed = sniffOffered(device(), qint64(64) * 1024);
        if (device() != nullptr) {
            device()->seek(at);
        }
        return sniffed.header.size.isValid() ? QVariant(sniffed.header.size) : QVariant();
    }

    int imageCount() const override { return m_decoded ? int(m_decoded->frames.size()) : 1; }
    int currentImageNumber() const override { return m_next; }
    bool jumpToNextImage() override { return jumpToImage(m_next + 1); }
    bool jumpToImage(int number) override {
        if (!decode() || number < 0 || number >= m_decoded->frames.size()) {
            return false;
        }
        m_next = number;
        return true;
    }

private:
    // The whole file is decoded once, by the codec layer, on the first read.
    bool decode() {
        if (!m_decoded) {
            if (device() == nullptr) {
                return false;
            }
            m_decoded = DecodeImageDevice(*device(), suffixOf(device()));
        }
        return m_decoded->ok();
    }

    std::optional<DecodedImage> m_decoded;
    int m_next = 0;
};

}  // namespace

}  // namespace lorvane

// Outside any namespace: its name is the name of the function that registers it.
class LorvaneFormatPlugin final : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "FormatPlugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override {
        // Named formats are answered from the names alone: Qt asks every plugin about every
        // format it opens, JPEG and PNG included.
        if (!format.isEmpty()) {
            const lorvane::FormatHandler* handler = lorvane::FindHandlerByQtName(format);
            return handler != nullptr && handler->offeredToQt() ? CanRead : Capabilities();
        }
        return lorvane::sniffOffered(device, lorvane::kSniffBytes).handler != nullptr
                   ? CanRead
                   : Capabilities();
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override {
        auto* handler = new lorvane::FormatIOHandler;
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

// Defines qt_static_plugin_LorvaneFormatPlugin().
#include "FormatPlugin.moc"

void lorvane::RegisterFormatsWithQt() {
    static std::once_flag once;
    std::call_once(once,
                   [] { qRegisterStaticPluginFunction(qt_static_plugin_LorvaneFormatPlugin()); });
}
