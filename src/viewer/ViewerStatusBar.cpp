/*
 * Shows five label panels at the bottom of the viewer window. Each panel's minimum width is the
 * widest text WidestStatusTexts lists for it, and only the name panel stretches. refresh first
 * refits when the list's length has changed. It then lets FillStatusPanels rewrite a copy of the
 * current texts, asking fileLength for sizes, and writes all five texts back.
 */
#include "viewer/ViewerStatusBar.h"

#include <QFileInfo>
#include <QLabel>
#include <algorithm>

namespace lorvane {

namespace {

constexpr int kPanelCount = 5;
constexpr int kNamePanelMinimumWidth = 60;

// A file that does not exist gives -1, which sets it apart from an empty file of 0 bytes.
qint64 fileLength(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

}  // namespace

ViewerStatusBar::ViewerStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(true);
    for (int i = 0; i < kPanelCount; ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setTextInteractionFlags(Qt::NoTextInteraction);
        // Stretch 1 for the name panel only, so it takes all the room the others leave.
        addPermanentWidget(panel, i == 1 ? 1 : 0);
        m_panels.append(panel);
    }
    // A long name is cut rather than widening the window.
    m_panels[1]->setMinimumWidth(kNamePanelMinimumWidth);
    fitPanels(1);
}

void ViewerStatusBar::refresh(const StatusBarInput& input) {
    if (input.count != m_fittedCount)
        fitPanels(input.count);
    // Starts from the texts now shown, so any panel FillStatusPanels does not rewrite keeps its
    // old text.
    QStringList panels = texts();
    FillStatusPanels(input, panels, &fileLength);
    for (int i = 0; i < kPanelCount; ++i)
        m_panels[i]->setText(panels.at(i));
}

void ViewerStatusBar::clearPanels() {
    for (QLabel* panel : std::as_const(m_panels))
        panel->clear();
}

QStringList ViewerStatusBar::texts() const {
    QStringList texts;
    for (const QLabel* panel : m_panels)
        texts.append(panel->text());
    return texts;
}

void ViewerStatusBar::fitPanels(int listCount) {
    m_fittedCount = std::max(1, listCount);
    for (int i = 0; i < kPanelCount; ++i) {
        QLabel* panel = m_panels.at(i);
        const QStringList widest = WidestStatusTexts(i + 1, m_fittedCount);
        if (widest.isEmpty())
            continue;
        // The style's font and padding must be applied before sizeHint is measured, or the widths
        // would be those of the default font.
        panel->ensurePolished();
        const QString shown = panel->text();
        int width = 0;
        // Each candidate text is measured by putting it in the panel and reading sizeHint; the
        // text on show is restored afterwards.
        for (const QString& text : widest) {
            panel->setText(text);
            width = std::max(width, panel->sizeHint().width());
        }
        panel->setText(shown);
        panel->setMinimumWidth(width);
    }
}

}  // namespace lorvane
