/*
 * Builds the texts of the viewer's five status panels: position, file name, file size, pixel
 * format and zoom. FillStatusPanels writes them into the caller's list in that order with the
 * formatters here. WidestStatusTexts feeds the same formatters extreme sample values, so a panel
 * can be sized to its longest text.
 */
#include "viewer/StatusBarText.h"

#include <QFileInfo>
#include <cmath>

#include "app/FileNames.h"
#include "explorer/ExtensionLists.h"
#include "viewer/ViewerGeometry.h"
#include "viewer/ViewerLogic.h"

namespace lorvane {

namespace {

// The classic "#.#" pattern: rounded half away from zero to one decimal, decimal point always
// written, no trailing zero.
QString formatOneDecimal(double value) {
    // Example: 1.54 rounds to 1.5, giving whole part 1 and tenth 5, so "1.5". A value of 0.5 gives
    // ".5", because a zero whole part is left out, and 2.0 gives "2.".
    const double rounded = std::round(value * 10.0) / 10.0;
    const auto whole = static_cast<long long>(std::floor(rounded));
    const int tenth = static_cast<int>(std::lround((rounded - static_cast<double>(whole)) * 10.0));
    QString text = whole == 0 ? QString() : QString::number(whole);
    text += QLatin1Char('.');
    if (tenth != 0)
        text += QString::number(tenth);
    return text;
}

}  // namespace

QString FormatFileSize(double bytes) {
    // The thresholds are compared in single precision. Example: 1048575 bytes is under 1048576, so
    // it is shown in KB; 1023.999 rounds to 1024.0, giving "1024. KB".
    const auto size = static_cast<float>(bytes);
    if (size < 1024.0f)
        return QString::number(static_cast<qint64>(size)) + QStringLiteral(" Bytes");
    if (size < 1048576.0f)
        return formatOneDecimal(static_cast<double>(size / 1024.0f)) + QStringLiteral(" KB");
    return formatOneDecimal(static_cast<double>(size / 1048576.0f)) + QStringLiteral(" MB");
}

QString FormatZoomPercent(double zoom) {
    // Example: zoom 1.0 gives "100 %", while zoom 0.004 rounds to 0, which is under 1, so the text
    // is just " %".
    const double percent = std::round(zoom * 100.0);
    const QString number =
        percent < 1.0 ? QString() : QString::number(static_cast<qint64>(percent));
    return number + QStringLiteral(" %");
}

QString FormatPosition(int position, int count) {
    return QStringLiteral("%1/%2").arg(position).arg(count);
}

QString FormatPixelFormat(int width, int height, int bitsPerPixel, const QString& extension) {
    return QStringLiteral("%1x%2x%3b %4").arg(width).arg(height).arg(bitsPerPixel).arg(extension);
}

QStringList WidestStatusTexts(int panel, int listCount) {
    switch (panel) {
        case 1:
            return {FormatPosition(listCount, listCount)};
        case 3:
            return {FormatFileSize(1023), FormatFileSize(1023.9 * 1024),
                    FormatFileSize(99999.9 * 1048576)};
        case 4:
            return {FormatPixelFormat(65535, 65535, 64, QStringLiteral("WBMP")),
                    FormatPixelFormat(65535, 65535, 64, QStringLiteral("wbmp"))};
        case 5:
            // ZoomInStep(16.0) still steps, because 1600 is not above its limit, so the widest
            // text is for 20.0, which is "2000 %".
            return {FormatZoomPercent(ZoomInStep(16.0))};
        default:
            return {};
    }
}

bool FillStatusPanels(const StatusBarInput& input, QStringList& panels, FileLengthReader lengthOf) {
    // The list is padded to five entries but never shrunk, and indices 0 to 4 hold panels 1 to 5.
    while (panels.size() < 5)
        panels.append(QString());
    panels[0] = FormatPosition(input.position, input.count);

    const QString extension = ExtensionOf(input.path).toLower();
    // The test is a substring search in "ico dib". Entries that match take their name and length
    // from the list path and clear the pixel format; all others use the decoded file's name,
    // length and extension.
    if (QStringLiteral("ico dib").contains(extension)) {
        panels[1] = DisplayName(QFileInfo(input.path).fileName());
        const qint64 length = lengthOf(input.path);
        if (length < 0)
            return false;
        panels[2] = FormatFileSize(static_cast<double>(length));
        panels[3] = QString();
    } else {
        panels[1] = input.shortName;
        const qint64 length = lengthOf(input.decodedFileName);
        if (length < 0)
            return false;
        panels[2] = FormatFileSize(static_cast<double>(length));
        panels[3] = FormatPixelFormat(input.width, input.height, input.bitsPerPixel,
                                      ExtensionOf(input.decodedFileName));
    }
    panels[4] = FormatZoomPercent(input.zoom);
    return true;
}

}  // namespace lorvane
