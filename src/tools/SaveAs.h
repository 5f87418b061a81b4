#pragma once

#include <QString>
#include <optional>

namespace lorvane {

class ImageDocument;
class Prompts;

// The save dialog's filter: the ten writable formats, in the order of SaveFormatForFilter.
extern const QString kSaveFilter;

struct SaveFormat {
    QString extension;  // without the dot; empty for an unknown filter
    int code = 0;       // the imaging control's format code; 0 for an unknown filter
};

// The format behind a 1-based filter index of kSaveFilter.
SaveFormat SaveFormatForFilter(int filterIndex);
// The filter to preselect for an image of a format code; nothing for a code the save dialog
// does not offer.
std::optional<int> SaveFilterForFormat(int code);

// Save As of one window: the save dialog on the filter of the image's own format (a format the
// dialog does not offer keeps the filter the user last left), suggesting the image's folder and
// name; the image is written as it is now, through a temporary file renamed into place, so a
// failed save leaves an existing file as it was and is told to the user. Cancel writes nothing.
class SaveAsDialog {
public:
    explicit SaveAsDialog(Prompts& prompts) : m_prompts(prompts) {}

    // `shownPath` names the image when the document knows no file name (a picture-loader file).
    // Nothing without an image.
    void SaveAs(const ImageDocument& document, const QString& shownPath);

private:
    Prompts& m_prompts;
    int m_filterIndex = 1;
};

}  // namespace lorvane
