/*
 * Maps the ten entries of the save dialog's filter to file extensions and format codes in both
 * directions, and runs Save As on a document with them. The rows of kSaveFormats follow the
 * entries of kSaveFilter, so filter index n reads row n - 1, and a code search returns the row's
 * position plus one. SaveAs preselects the filter from the document's format and keeps the user's
 * last choice in m_filterIndex across calls. It then writes through the document with the code of
 * the chosen filter.
 */
#include "tools/SaveAs.h"

#include <QDir>
#include <QFileInfo>
#include <array>

#include "components/ImageDocument.h"
#include "platform/Prompts.h"

namespace lorvane {

const QString kSaveFilter = QStringLiteral(
    "Joint Photographic Experts Group  <JPG>|*.jpg|Portable Network Graphics  "
    "<PNG>|*.png|Photoshop  <PSD>|*.psd|Tagged Image File  <TIF>|*.tif|ZSoft PaintBrush  "
    "<PCX>|*.pcx|Truevision Targa  <TGA>|*.tga|Wireless Bitmap  <WBMP>|*.wbmp|Windows Bitmap  "
    "<BMP>|*.bmp|Windows Metafile  <WMF>|*.wmf|Windows Enhanced Metafile  <EMF>|*.emf");

namespace {

struct Row {
    const char* extension;
    int code;
};

// Rows must stay in the order of kSaveFilter's entries; the codes are not in that order, so moving
// a row without its filter entry saves under the wrong format.
constexpr std::array<Row, 10> kSaveFormats{{
    {"jpg", 1},
    {"png", 2},
    {"psd", 9},
    {"tif", 3},
    {"pcx", 4},
    {"tga", 5},
    {"wbmp", 10},
    {"bmp", 6},
    {"wmf", 7},
    {"emf", 8},
}};

}  // namespace

// Any index outside 1 to 10 gives the default SaveFormat, with an empty extension and code 0; for
// example, index 3 reads row 2, which is psd with code 9.
SaveFormat SaveFormatForFilter(int filterIndex) {
    if (filterIndex < 1 || filterIndex > static_cast<int>(kSaveFormats.size()))
        return {};
    const Row& row = kSaveFormats[static_cast<size_t>(filterIndex - 1)];
    return {QLatin1String(row.extension), row.code};
}

std::optional<int> SaveFilterForFormat(int code) {
    for (size_t i = 0; i < kSaveFormats.size(); ++i) {
        if (kSaveFormats[i].code == code)
            return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

void SaveAsDialog::SaveAs(const ImageDocument& document, const QString& shownPath) {
    if (document.isEmpty())
        return;
    // A format code with no row leaves m_filterIndex at the filter last chosen, which is 1 before
    // any choice.
    if (const std::optional<int> filter = SaveFilterForFormat(static_cast<int>(document.Format())))
        m_filterIndex = *filter;
    // The dialog adds the chosen format's extension and asks before replacing a file.
    const QString shown = document.FileName().isEmpty() ? shownPath : document.FileName();
    QString suggested;
    if (!shown.isEmpty()) {
        const QFileInfo info(shown);
        suggested = QDir(info.path()).filePath(info.completeBaseName());
    }
    const SaveFileChoice choice = m_prompts.saveFileName(
        kSaveFilter, m_filterIndex, SaveFormatForFilter(m_filterIndex).extension, suggested);
    if (choice.path.isEmpty())
        return;
    m_filterIndex = choice.filterIndex;
    const SaveResult saved =
        document.SaveFile(choice.path, SaveFormatForFilter(choice.filterIndex).code, 0, true);
    if (!saved) {
        m_prompts.messageBox(QStringLiteral("The image cannot be saved as \"%1\".\n\n%2")
                                 .arg(QDir::toNativeSeparators(choice.path), saved.reason),
                             MessageButtons::Ok, MessageIcon::Exclamation,
                             QStringLiteral("Lorvane"));
    }
}

}  // namespace lorvane
