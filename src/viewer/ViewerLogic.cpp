#include "viewer/ViewerLogic.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

#include "app/FileNames.h"

namespace lorvane {

namespace {
// The delay is read back from the settings as a signed 16-bit number.
constexpr int kMaxSlideShowDelay = 32767;
}  // namespace

std::optional<int> ParseSlideShowDelay(const QString& text) {
    static const QRegularExpression numeric(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?\s*$)"));
    if (!numeric.match(text).hasMatch())
        return std::nullopt;
    // Converted through single precision, as the timer's interval always was.
    const auto value = static_cast<float>(text.trimmed().toDouble());
    const double rounded = std::nearbyint(static_cast<double>(value));  // halves to even
    if (!(rounded >= 0 && rounded <= kMaxSlideShowDelay))
        return std::nullopt;
    return static_cast<int>(rounded);
}

QString ViewerTitle(const QString& path) {
    return DisplayName(QFileInfo(path).fileName()) + QStringLiteral("- Lorvane ") +
           QString::number(LORVANE_VERSION_MAJOR) + QLatin1Char('.') +
           QString::number(LORVANE_VERSION_MINOR);
}

namespace {

// Whole units out of `rest` plus `delta` (units of `unit`), keeping what is left over. A turn
// the other way starts afresh, so that a leftover never cancels the first notch back.
int takeWhole(int& rest, int delta, int unit) {
    if ((rest > 0 && delta < 0) || (rest < 0 && delta > 0))
        rest = 0;
    rest += delta;
    const int whole = rest / unit;
    rest -= whole * unit;
    return whole;
}

}  // namespace

WheelCommand WheelMapper::map(QPoint angleDelta, bool control, bool shift,
                              bool imageLargerThanWindow) {
    WheelCommand command;
    if (control) {
        const int delta = angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
        command.zoomSteps = takeWhole(m_zoomRest, delta, kNotch);
        return command;
    }
    if (!imageLargerThanWindow)
        return command;
    QPoint delta = angleDelta;
    if (shift && delta.x() == 0)
        delta = QPoint(delta.y(), 0);
    // Turning the wheel away from the user shows what lies above (or to the left).
    command.scrollX = -takeWhole(m_scrollRest.rx(), delta.x() * kPixelsPerNotch, kNotch);
    command.scrollY = -takeWhole(m_scrollRest.ry(), delta.y() * kPixelsPerNotch, kNotch);
    return command;
}

QString HelpDocumentIn(const QString& programFolder) {
    const QDir folder(programFolder);
    const QString chm = folder.filePath(QStringLiteral("lorvane.chm"));
    return QFileInfo::exists(chm) ? chm : folder.filePath(QStringLiteral("lorvane.html"));
}

QString UpdateProgramIn(const QString& programFolder) {
    const QString program = QDir(programFolder).filePath(QStringLiteral("update/update"));
    return QFileInfo(program).isExecutable() ? program : QString();
}

}  // namespace lorvane
