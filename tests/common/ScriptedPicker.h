#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "fileops/DestinationPicker.h"

namespace lorvane {

// A destination picker for tests: answers `folder` every time ("" is a cancel) and records
// what it was asked, operation and source.
class ScriptedPicker : public DestinationPicker {
public:
    QString folder;
    QList<QPair<int, QString>> calls;

    QString ShowFileForm(int opType, const QString& sSource) override {
        calls.append({opType, sSource});
        return folder;
    }
    // How many times the operation was asked for.
    int asked(int opType) const {
        int count = 0;
        for (const auto& call : calls)
            count += call.first == opType ? 1 : 0;
        return count;
    }
};

}  // namespace lorvane
