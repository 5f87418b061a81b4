#include "viewer/FileDialogFilters.h"

namespace lorvane {

// Today's photo types come after the classic entries, in "All Images" and as lines of their own
// before "All Files", so that every classic line keeps its place.
const QString kOpenFilter = QStringLiteral(
    "All Images|*.jpg;*.jpeg;*.gif;*.bmp;*.dib;*.png;*.psd;*.tif;*.pcx;*.tga;*.wbmp;*.wmf;*.ico;"
    "*.cur;*.emf;*.tla;*.heic;*.heif;*.avif;*.webp;*.jxl|Joint Photographic Experts Group  "
    "<JPG,JPEG>|*.jpg;*.jpeg|Graphics Interchange Format  <GIF>|*.gif|Windows Bitmap  "
    "<BMP,DIB>|*.bmp;*.dib|Portable Network Graphics  <PNG>|*.png|Photoshop  <PSD>|*.psd|Tagged "
    "Image File  <TIF>|*.tif|ZSoft PaintBrush  <PCX>|*.pcx|Truevision Targa  <TGA>|*.tga|Wireless "
    "Bitmap  <WBMP>|*.wbmp|Windows Meta File  <WMF>|*.wmf|ICO Files  <ICO>|*.ICO|Windows Enhanced "
    "Meta File <EMF>|*.emf|High Efficiency Image File  <HEIC,HEIF>|*.heic;*.heif|AV1 Image File  "
    "<AVIF>|*.avif|WebP  <WEBP>|*.webp|JPEG XL  <JXL>|*.jxl|All Files|*.*");

}  // namespace lorvane
