#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

#include "components/ImageFormat.h"
#include "components/ImageWriter.h"

namespace lorvane {

struct DecodedImage;
struct LoadedImage;

// Outcome of a load. A failed load leaves the document empty and says why in words a user
// understands ("The file is truncated", "Unsupported image format", ...).
struct LoadResult {
    bool ok = false;
    QString reason;
    explicit operator bool() const { return ok; }
};

// The imaging control's document: the images (pages, frames) of one file, the active one, and
// what is known of the source. No widget: the explorer uses it alone for thumbnails, the display
// widget ImgX shows one. UI thread only (decoding itself may run elsewhere, see ImageLoader).
class ImageDocument : public QObject {
    Q_OBJECT

public:
    explicit ImageDocument(QObject* parent = nullptr);
    ~ImageDocument() override;

    // FileIO.LoadFile: the file's images replace the document's; image 0 becomes active. The
    // file is decoded here, on this thread (the windows load through the ImageLoader instead).
    LoadResult LoadFile(const QString& path);
    // FileIO.LoadFromPicture: one picture decoded elsewhere (the platform picture loader).
    // sourcePath is remembered as FileName when given.
    void LoadFromPicture(const QImage& picture, const QString& sourcePath = {});
    // What the image loader made of a file: the file's images with its name, or the picture
    // loader's one picture without a name (as LoadFromPicture). A failure empties the document;
    // a Busy answer (nothing loaded) leaves it as it is.
    //
    // A stand-in (a reduced copy answered while the full decode runs) is held as the picture at
    // its full size: Width, Height and the rest describe the file from the start, the display
    // draws the reduced copy, and whatever needs the pixels (Item, activeImage, GetPicture,
    // Rotate, SaveFile) first waits for the full image, so nothing ever acts on the reduced copy.
    LoadResult Load(const LoadedImage& loaded);
    // The full image of the stand-in held, as the loader announces it: it takes the stand-in's
    // place (sharpened()), or a failure empties the document (changed()). Does nothing, and
    // fails without a reason, unless the document stands in for that file.
    LoadResult CompleteStandIn(const LoadedImage& full);
    bool holdsStandIn() const { return !m_standIn.isNull(); }
    bool standsInFor(const QString& path) const { return holdsStandIn() && m_fileName == path; }

    // Images
    int Count() const { return holdsStandIn() ? 1 : static_cast<int>(m_images.size()); }
    QImage Item(int index) const;
    // The size of image `index` (a stand-in's is the picture's), without waiting for pixels.
    QSize ItemSize(int index) const;
    void Select(int index);
    void Clear();
    int activeIndex() const { return m_active; }
    bool isEmpty() const { return m_images.isEmpty() && !holdsStandIn(); }

    // ActiveImage (0 / empty when the document holds nothing)
    int Width() const;
    int Height() const;
    QString FileName() const { return m_fileName; }
    QString ShortName() const;  // the file name without its folder
    ImageFormat Format() const { return m_format; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    const QImage& activeImage() const;

    // Processing
    // Turns the active image a quarter; +90 is clockwise on screen, -90 anticlockwise.
    void Rotate(double degrees);

    // The active image reduced to fit the screen, when the loader made one; null otherwise
    // (and after anything changed the pixels).
    const QImage& displayPreview() const { return m_preview; }
    // What a display draws at the active image's size: the active image, or the stand-in held.
    // Never waits.
    const QImage& displayImage() const;

    // Output
    QImage GetPicture() const { return activeImage(); }
    // Output.SaveFile: the active image as it is now (turned, resized) in the format of a Save As
    // code. option and flag are the control's writer settings and change nothing here. The
    // document itself is left as it was, whatever the outcome.
    SaveResult SaveFile(const QString& path, int code, int option = 0, bool flag = true) const;

Q_SIGNALS:
    // The held images, the active image, or its pixels changed.
    void changed();
    // The stand-in gave way to the full image: the same picture at the same size, sharper.
    void sharpened();

private:
    LoadResult adopt(const QString& path, const DecodedImage& decoded);
    // The full image in place of the stand-in, waited for when it has not come yet; false when
    // it cannot be had (another wait runs, or its decode failed, which empties the document).
    bool completed() const;

    QList<QImage> m_images;
    QImage m_preview;  // of image 0, while it is active and unchanged
    // While the full image is on its way: the reduced copy, the picture's size and the wait.
    QImage m_standIn;
    QSize m_fullSize;
    std::function<LoadedImage()> m_awaitFull;
    int m_active = -1;
    QString m_fileName;
    ImageFormat m_format = ImageFormat::Unknown;
    int m_bitsPerPixel = 0;
};

}  // namespace lorvane
