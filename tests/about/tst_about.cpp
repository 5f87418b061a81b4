/*
 * Tests the About box: which system-information program its button starts, chosen from two
 * registry values, a file in a named folder and a lookup on PATH, and that the box opened from the
 * viewer's Help menu is one modeless child with fixed texts. The first test is table-driven: each
 * row seeds a fake registry and a temporary folder, builds the box on fakes, clicks the button,
 * then checks either the one program the recording launcher was asked to start or the one message
 * shown.
 */
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "about/frmAbout.h"
#include "common/FakeServices.h"
#include "platform/fakes/FakeRegistry.h"
#include "platform/fakes/RecordingLauncher.h"
#include "platform/fakes/ScriptedPrompts.h"
#include "viewer/frmViwer.h"

using namespace lorvane;

namespace {

// The message expected whenever no program is found or the found one does not start.
const QString kUnavailable = QStringLiteral("System Information Is Unavailable At This Time");

// Creates the key under the local-machine root and stores one string value in it; a failing
// QVERIFY or QCOMPARE here returns from this helper only, marking the test failed while the caller
// goes on.
void storeString(Registry& registry, const QString& key, const QString& name, const QString& text) {
    const RegOpenResult created = registry.createKey(RegRoot::LocalMachine, key);
    QVERIFY(created.ok());
    QCOMPARE(registry.setString(created.key, name, text), RegError::Success);
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sysInfoProgramIsFound_data();
    void sysInfoProgramIsFound();
    void aboutBoxFromTheViewerIsModelessWithItsTexts();
};

// The rows fix the order of the search: a PATH value is used as it is, even when nothing exists
// there; the folder value counts only when MSINFO32.EXE is in that folder; otherwise the PATH
// lookup decides. In "started", "<folder>" stands for the temporary folder and is filled in once
// it exists.
void AboutTest::sysInfoProgramIsFound_data() {
    QTest::addColumn<QString>("pathValue");      // "" = absent
    QTest::addColumn<bool>("locationValue");     // the folder value is present
    QTest::addColumn<bool>("msinfoFileExists");  // MSINFO32.EXE in that folder
    QTest::addColumn<bool>("readOnlyRegistry");
    QTest::addColumn<QString>("onPath");  // a desktop program found on PATH, or ""
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("started");  // "" = the message is shown
    QTest::newRow("first value, started without a check")
        << "/nowhere/msinfo" << true << true << false << "" << true << "/nowhere/msinfo";
    QTest::newRow("second value with its program")
        << "" << true << true << false << "" << true << "<folder>/MSINFO32.EXE";
    QTest::newRow("second value without its program")
        << "" << true << false << false << "" << true << "";
    // The PATH value is stored before the registry is made read-only, so this row shows a stored
    // value being passed over; the PATH lookup then supplies the program.
    QTest::newRow("read-only registry counts as not found, PATH program")
        << "/nowhere/msinfo" << false << false << true << "/usr/bin/kinfocenter" << true
        << "/usr/bin/kinfocenter";
    QTest::newRow("nothing anywhere") << "" << false << false << false << "" << true << "";
    // The value names a program but the launcher reports that it did not start, so the message is
    // shown instead.
    QTest::newRow("program that does not start")
        << "/nowhere/msinfo" << false << false << false << "" << false << "";
}

void AboutTest::sysInfoProgramIsFound() {
    QFETCH(QString, pathValue);
    QFETCH(bool, locationValue);
    QFETCH(bool, msinfoFileExists);
    QFETCH(bool, readOnlyRegistry);
    QFETCH(QString, onPath);
    QFETCH(bool, starts);
    QFETCH(QString, started);
    QTemporaryDir folder;
    FakeRegistry registry;
    if (!pathValue.isEmpty())
        storeString(registry, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), pathValue);
    if (locationValue)
        storeString(registry, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                    QStringLiteral("MSINFO"), folder.path());
    if (msinfoFileExists)
        QVERIFY(QFile(folder.filePath(QStringLiteral("MSINFO32.EXE"))).open(QIODevice::WriteOnly));
    // Called after the values are stored, so read-only rows still hold what was written.
    registry.setReadOnly(readOnlyRegistry);
    ScriptedPrompts prompts;
    // `starts` sets whether the fake reports each start as succeeding.
    RecordingLauncher launcher(starts);
    // The lambda replaces the PATH search: it answers onPath only when that ends in "/" plus the
    // asked name, so an empty onPath finds nothing.
    frmAbout about(registry, prompts, launcher, nullptr, nullptr, [&onPath](const QString& name) {
        return onPath.endsWith(QLatin1Char('/') + name) ? onPath : QString();
    });

    about.cmdSysInfo()->click();

    started.replace(QLatin1String("<folder>"), folder.path());
    if (started.isEmpty()) {
        QCOMPARE(prompts.messages().size(), 1);
        QCOMPARE(prompts.messages().at(0).text, kUnavailable);
        QCOMPARE(prompts.messages().at(0).buttons, MessageButtons::Ok);
        QCOMPARE(prompts.messages().at(0).caption, QStringLiteral("Lorvane"));
    } else {
        QCOMPARE(launcher.started().size(), 1);
        QCOMPARE(launcher.started().at(0).program, started);
        QVERIFY(prompts.messages().isEmpty());
    }
}

// The About action is found the way a user reaches it: the menu-bar entry whose text is "Help",
// then the first action of its menu.
void AboutTest::aboutBoxFromTheViewerIsModelessWithItsTexts() {
    FakeServices fakes;
    frmViwer viewer(fakes.services(), nullptr, fakes.host);
    QAction* about = nullptr;
    for (QAction* menu : viewer.menuBar()->actions()) {
        if (menu->text() == QLatin1String("Help") && menu->menu())
            about = menu->menu()->actions().value(0);
    }
    QVERIFY(about);
    QCOMPARE(about->text(), QStringLiteral("About"));
    about->trigger();
    // A second trigger must bring the existing box forward rather than build another; findChildren
    // below counts exactly one frmAbout.
    about->trigger();  // the one box comes forward again

    QPointer<frmAbout> box = viewer.aboutBox();
    QVERIFY(box);
    QCOMPARE(viewer.findChildren<frmAbout*>().size(), 1);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QCOMPARE(box->parentWidget(), &viewer);
    QCOMPARE(box->windowTitle(), QStringLiteral("About Lorvane"));
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("SkinLabel1"))->text(),
             QStringLiteral("Lorvane"));
    QCOMPARE(box->findChild<QLabel*>(QStringLiteral("SkinLabel2"))->text(),
             QStringLiteral("Version 1.1.0.0"));
    QVERIFY(box->findChild<QLabel*>(QStringLiteral("SkinLabel5"))
                ->text()
                .startsWith(QLatin1String("Contact Info.\n")));
    QCOMPARE(box->cmdSysInfo()->text(), QStringLiteral("&System Info..."));

    box->cmdOK()->click();
    // A QPointer becomes null only once the object is destroyed, so this waits up to five seconds
    // for OK to delete the box rather than merely hide it.
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 5000);
}

QTEST_MAIN(AboutTest)
#include "tst_about.moc"
