#pragma once

#include <QList>
#include <QPair>
#include <QStringList>

#include "viewer/ViewerHost.h"

namespace lorvane {

// The browser as the viewer sees it, for tests: records every call and does nothing.
class RecordingViewerHost : public ViewerHost {
public:
    int browserShown = 0;
    int unloaded = 0;
    int ended = 0;
    QStringList checkedPaths;
    QList<QPair<QString, QString>> refreshed;

    void showBrowser() override { ++browserShown; }
    void CheckPath(const QString& s) override { checkedPaths.append(s); }
    void RefreshImages(const QString& p, const QString& pTo) override {
        refreshed.append({p, pTo});
    }
    void viewerUnloaded() override { ++unloaded; }
    void endProgram() override { ++ended; }
};

}  // namespace lorvane
