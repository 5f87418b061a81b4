#pragma once

#include <QList>
#include <QPageLayout>
#include <QPair>
#include <QPrinter>
#include <QString>

#include "tools/PrintDialogs.h"

namespace lorvane {

// Print dialogs for tests: the printer writes a PDF (`pdf`; no name: it prints) of A4 with
// margins of 10 mm, the range is as scripted, and the presets the program made are recorded.
class ScriptedPrintDialogs : public PrintDialogs {
public:
    bool confirm = true;
    QPrinter::PrintRange range = QPrinter::AllPages;
    int from = 0;
    int to = 0;
    QString pdf;
    QList<QPair<int, int>> presets;
    int pageSetups = 0;

    bool ShowPrintDialog(QPrinter& printer, QWidget*) override {
        presets.append({printer.fromPage(), printer.toPage()});
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        printer.setPrintRange(range);
        if (range == QPrinter::PageRange)
            printer.setFromTo(from, to);
        return confirm;
    }
    void ShowPageSetup(QPrinter&, QWidget*) override { ++pageSetups; }
};

}  // namespace lorvane
