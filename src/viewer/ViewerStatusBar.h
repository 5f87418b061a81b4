#pragma once

#include <QList>
#include <QStatusBar>
#include <QStringList>

#include "viewer/StatusBarText.h"

class QLabel;

namespace lorvane {

// The viewer's status bar: five panels (position, file name, file size, pixel format, zoom).
// Each panel is as wide as the widest text it can show, measured in its own font and padding,
// so that no text is cut in the smallest window; the name takes the room the others leave.
class ViewerStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit ViewerStatusBar(QWidget* parent = nullptr);

    // Refills the panels in order. A file whose length cannot be read (gone since it was shown)
    // ends the refresh: the panels written keep their new texts, the others their old ones.
    void refresh(const StatusBarInput& input);
    void clearPanels();
    QStringList texts() const;
    // Sizes the panels again, the position panel for a list of `listCount`: after the skin has
    // changed the font, and whenever the list's length changes, so that a short list leaves its
    // room to the name.
    void fitPanels(int listCount);

private:
    QList<QLabel*> m_panels;
    int m_fittedCount = 0;
};

}  // namespace lorvane
