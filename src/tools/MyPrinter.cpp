/*
 * Prints images through one high-resolution printer that keeps its settings between jobs. The
 * print dialog's answer becomes a Choice, the plan from PlanPrintJobs splits it into jobs, and
 * each job draws its images one per page, scaled from the image's own resolution to the printer's.
 * Every job whose painter starts is recorded with its name and page count.
 */
#include "tools/MyPrinter.h"

#include <QPainter>

#include "components/ImageDocument.h"
#include "tools/PrintDialogs.h"

namespace lorvane {

namespace {

// An image without its own resolution is taken to be at the screen's 96 dots per inch.
constexpr double kDefaultDotsPerInch = 96.0;

// Converts pixels to printer dots separately per axis; e.g. a 960-pixel-wide image at 96 dpi on a
// 1200 dpi printer spans 960 * 1200 / 96 = 12000 dots, ten inches.
QSizeF sizeOnPage(const QImage& image, int printerDpi) {
    const double dpiX =
        image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : kDefaultDotsPerInch;
    const double dpiY =
        image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : kDefaultDotsPerInch;
    return QSizeF(image.width() * printerDpi / dpiX, image.height() * printerDpi / dpiY);
}

}  // namespace

MyPrinter::MyPrinter(PrintDialogs& dialogs)
    : m_dialogs(dialogs), m_printer(QPrinter::HighResolution) {}

void MyPrinter::ShowPageSetup(QWidget* owner) {
    m_dialogs.ShowPageSetup(m_printer, owner);
}

MyPrinter::Choice MyPrinter::ShowPrintDialog(QWidget* owner, int pageCount) {
    // Presetting 1 to pageCount means that a choice of all pages reads back as that span.
    m_printer.setFromTo(1, pageCount);
    m_printer.setPrintRange(QPrinter::AllPages);
    if (!m_dialogs.ShowPrintDialog(m_printer, owner))
        return {};
    // The range stays all pages, 1 to pageCount, unless the dialog reports Selection or PageRange.
    Choice choice{true, PrintRange::AllPages, 1, pageCount, PrintOutput::Device};
    if (!m_printer.outputFileName().isEmpty())
        choice.output = PrintOutput::File;
    switch (m_printer.printRange()) {
        case QPrinter::Selection:
            choice.range = PrintRange::Selection;
            break;
        case QPrinter::PageRange:
            choice.range = PrintRange::PageNums;
            choice.fromPage = m_printer.fromPage();
            choice.toPage = m_printer.toPage();
            break;
        default:
            break;
    }
    return choice;
}

bool MyPrinter::PrintImages(const QString& documentName, const QList<QImage>& images, bool centred,
                            bool fit) {
    m_printer.setDocName(documentName);
    QPainter painter;
    if (!painter.begin(&m_printer))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the paintable area's size at the printer's resolution is used, placed at the origin.
    const QRectF page(QPointF(0, 0),
                      m_printer.pageLayout().paintRectPixels(m_printer.resolution()).size());
    bool first = true;
    for (const QImage& image : images) {
        // A new page goes before every image but the first, so no page is left blank.
        if (!first)
            m_printer.newPage();
        first = false;
        const QRectF target =
            PlaceImage(sizeOnPage(image, m_printer.resolution()), page, centred, fit);
        // An empty placement draws nothing, but the image still counts as a page in the record.
        if (!target.isEmpty())
            painter.drawImage(target, image);
    }
    painter.end();
    m_jobs.append({documentName, static_cast<int>(images.size())});
    return true;
}

void MyPrinter::PrintDocument(QWidget* owner, const ImageDocument& document, int mode) {
    if (document.isEmpty())
        return;
    const int count = document.Count();
    const Choice choice = ShowPrintDialog(owner, count);
    if (!choice.confirmed)
        return;
    for (const PrintJob& job :
         PlanPrintJobs(count, choice.range, choice.fromPage, choice.toPage, mode, choice.output)) {
        QList<QImage> images;
        if (job.activeImage)
            images.append(document.activeImage());
        for (int index : job.images)
            images.append(document.Item(index));
        // The first job the printer refuses stops the rest of the plan.
        if (!PrintImages(QStringLiteral("ZozezAzAvezi"), images, job.centred, job.fit))
            return;
    }
}

}  // namespace lorvane
