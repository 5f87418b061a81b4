/*
 * Drives RunLoadSequence with real windows over FakeServices and checks which StartOutcome each
 * command text gives. Association switches end without a window, and an image or a non-image file
 * opens the viewer on its folder's images. Other texts, and folders without images, show the
 * browser. Every test gets a new temporary folder, FakeServices and frmMain from init, and cleanup
 * destroys the window before the services it was built from. Further tests cover reuse of a photo
 * decoded before the windows exist, keys that leave the viewer, and the file lock that refuses a
 * second instance.
 */
#include <QImage>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/LoadSequence.h"
#include "app/Startup.h"
#include "assoc/ModAssoc.h"
#include "browser/frmMain.h"
#include "common/FakeServices.h"
#include "components/ImageCodecs.h"
#include "components/ImageLoader.h"
#include "components/ImgX.h"
#include "explorer/ImageExplore.h"
#include "platform/SingleInstance.h"
#include "viewer/frmViwer.h"

using namespace lorvane;

// The road from a command text to the first window, with the real windows and fake services.
class LoadSequenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void associationSwitchesShowNoWindow_data();
    void associationSwitchesShowNoWindow();
    void theAssociationStepWorksOnTheServicesGiven_data();
    void theAssociationStepWorksOnTheServicesGiven();
    void imagePathOpensTheViewerOnItsFolder();
    void aPhotoDecodedBeforeTheStartIsShownWithoutASecondDecode();
    void nonImageFileOpensTheFirstImageOfItsFolder();
    void relativeNameStartingWithAColonOpensThatFile();
    void escapeEndsACommandLineStartAndEnterShowsTheBrowser();
    void fileInAFolderWithoutImagesOpensTheBrowser();
    void otherTextsOpenTheBrowser_data();
    void otherTextsOpenTheBrowser();
    void extensionListIsInstalled();
    void secondInstanceIsRefused();
    void lockOfAKilledProcessDoesNotBlock();

private:
    void writeImage(const QString& name);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServices> m_fakes;
    // Built from m_fakes' services and skin, so the window must go before m_fakes; cleanup resets
    // them in that order.
    std::unique_ptr<frmMain> m_window;
};

void LoadSequenceTest::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_fakes = std::make_unique<FakeServices>();
    m_window = std::make_unique<frmMain>(m_fakes->services(), m_fakes->skin);
}

void LoadSequenceTest::cleanup() {
    m_window.reset();
    m_fakes.reset();
    m_dir.reset();
}

void LoadSequenceTest::writeImage(const QString& name) {
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(m_dir->filePath(name)));
}

void LoadSequenceTest::associationSwitchesShowNoWindow_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("associate") << "/Associate";
    QTest::newRow("deassociate") << "/DeAssociate";
}

void LoadSequenceTest::associationSwitchesShowNoWindow() {
    QFETCH(QString, text);
    QCOMPARE(RunLoadSequence(*m_window, text, m_dir->path()), StartOutcome::Ended);
    // Ended means the browser window was not shown and no viewer was created.
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->hasViewer());
}

void LoadSequenceTest::theAssociationStepWorksOnTheServicesGiven_data() {
    QTest::addColumn<QString>("text");  // "<image>": a path of an image in the test's folder
    QTest::addColumn<bool>("associated");
    QTest::newRow("browser start") << "" << true;
    QTest::newRow("viewer start") << "<image>" << true;
    QTest::newRow("associate") << "/Associate" << true;
    QTest::newRow("deassociate") << "/DeAssociate" << false;
}

void LoadSequenceTest::theAssociationStepWorksOnTheServicesGiven() {
    QFETCH(QString, text);
    QFETCH(bool, associated);
    writeImage(QStringLiteral("a.png"));
    if (text == QLatin1String("<image>"))
        text = m_dir->filePath(QStringLiteral("a.png"));
    // The outcome is ignored here; only the association state the start left in the fake registry
    // matters.
    RunLoadSequence(*m_window, text, m_dir->path());
    // The window's registry and notifier are the ones it was built with: a first start takes
    // every type silently and tells the desktop.
    ModAssoc assoc(m_fakes->registry, m_fakes->notifier, AssocEnvironment{m_fakes->programFolder});
    // A fresh ModAssoc over the same registry and notifier reads back what the start wrote: only
    // /DeAssociate leaves .jpg unassociated.
    QCOMPARE(assoc.IsAssociated(QStringLiteral(".jpg"), QStringLiteral("Lorvane.jpg")), associated);
    // The desktop is told exactly when types were associated, and no row shows any prompt.
    QCOMPARE(m_fakes->notifier.count() > 0, associated);
    QVERIFY(m_fakes->prompts.messages().isEmpty());
}

void LoadSequenceTest::imagePathOpensTheViewerOnItsFolder() {
    writeImage(QStringLiteral("b10.png"));
    writeImage(QStringLiteral("b2.png"));
    writeImage(QStringLiteral("a.jpg"));
    const QString target = m_dir->filePath(QStringLiteral("b2.png"));
    QCOMPARE(RunLoadSequence(*m_window, target, m_dir->path()), StartOutcome::ViewerShown);
    QVERIFY(!m_window->isVisible());
    frmViwer& viewer = m_window->viewer();
    QVERIFY(viewer.isVisible());
    QVERIFY(viewer.bCommand());
    // The folder's images come in name order with numbers compared by value, so b2.png comes
    // before b10.png and the target sits at index 1.
    QCOMPARE(viewer.ImagePaths(), (QStringList{m_dir->filePath(QStringLiteral("a.jpg")), target,
                                               m_dir->filePath(QStringLiteral("b10.png"))}));
    QCOMPARE(viewer.CurrentIndex(), 1);
    QCOMPARE(viewer.imgX().document().FileName(), target);
    QVERIFY(viewer.IsFullScreen());  // default settings
}

void LoadSequenceTest::aPhotoDecodedBeforeTheStartIsShownWithoutASecondDecode() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString photo = m_dir->filePath(QStringLiteral("photo.jpg"));
    QVERIFY(picture.save(photo, "JPG"));
    writeImage(QStringLiteral("other.png"));
    // Decodes counted; the photo's, on a worker, is the loader's first request, as main() makes
    // it before the windows exist.
    QMutex mutex;
    QStringList decodes;
    ImageLoader::Options options;
    // Wraps the real decoder to record each path; the mutex is needed because the loader calls it
    // on a worker thread while the test reads the list.
    options.decoder = [&](const QString& path, QSize maxSize) {
        {
            const QMutexLocker lock(&mutex);
            decodes.append(path);
        }
        return DecodeImageFile(path, maxSize);
    };
    ImageLoader loader(options);
    QSignalSpy decoded(&loader, &ImageLoader::decoded);
    // EarlyPhotoPath hands back the photo's own path here, and that path is what the loader is
    // asked to decode.
    QCOMPARE(EarlyPhotoPath(photo), photo);
    loader.want(LoadPurpose::OnScreen, {EarlyPhotoPath(photo)});
    // Waits up to 10 s for the first decode to finish before any window is built.
    QVERIFY(decoded.wait(10000));

    // These services carry the same loader, so the viewer can take the decode that was already
    // made.
    FakeServices fakes(&loader);
    frmMain window(fakes.services(), fakes.skin);
    QCOMPARE(RunLoadSequence(window, photo, m_dir->path()), StartOutcome::ViewerShown);
    loader.want(LoadPurpose::OnScreen, {});
    QCOMPARE(window.viewer().imgX().document().FileName(), photo);
    QCOMPARE(window.viewer().imgX().document().Width(), 64);
    const QMutexLocker lock(&mutex);
    // A single decode of the photo, across both the early request and the viewer's start, shows
    // the result was reused.
    QCOMPARE(decodes.count(photo), 1);
}

void LoadSequenceTest::relativeNameStartingWithAColonOpensThatFile() {
    // Qt reads a path that starts with ":" as one of the program's resources.
    writeImage(QStringLiteral("a.png"));
    // The file's own name begins with a colon; the expected path is its absolute name in the test
    // folder.
    const QString expected = m_dir->path() + QStringLiteral("/:b.png");
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(expected, "PNG"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const StartOutcome outcome =
        RunLoadSequence(*m_window, QStringLiteral(":b.png"), m_dir->path());
    // The working folder is restored before any check, since a failing QCOMPARE returns at once
    // and would leave it changed for later tests.
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(outcome, StartOutcome::ViewerShown);
    frmViwer& viewer = m_window->viewer();
    // a.png and :b.png are the folder's two images.
    QCOMPARE(viewer.ImagePaths().size(), 2);
    QCOMPARE(viewer.ImagePaths().value(viewer.CurrentIndex()), expected);
    QCOMPARE(viewer.imgX().document().FileName(), expected);
}

void LoadSequenceTest::escapeEndsACommandLineStartAndEnterShowsTheBrowser() {
    writeImage(QStringLiteral("a.png"));
    writeImage(QStringLiteral("b.png"));
    const QString target = m_dir->filePath(QStringLiteral("b.png"));
    RunLoadSequence(*m_window, target, m_dir->path());
    frmViwer& viewer = m_window->viewer();

    // Return hides the viewer and brings up the browser window.
    QTest::keyClick(&viewer.imgX(), Qt::Key_Return);
    QVERIFY(m_window->isVisible());
    QVERIFY(!viewer.isVisible());

    int index = 1;
    // Reopens the viewer on the same list at index 1, so that Escape is tested from a shown
    // viewer.
    viewer.ViewImage(viewer.ImagePaths(), index);
    QVERIFY(viewer.isVisible());
    // The close sequence ends the program from inside the viewer's own close handler.
    QTest::keyClick(&viewer.imgX(), Qt::Key_Escape);
    QVERIFY(!viewer.isVisible());
    QVERIFY(viewer.ImagePaths().isEmpty());
}

void LoadSequenceTest::nonImageFileOpensTheFirstImageOfItsFolder() {
    writeImage(QStringLiteral("one.png"));
    writeImage(QStringLiteral("two.png"));
    QFile notes(m_dir->filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    QCOMPARE(RunLoadSequence(*m_window, notes.fileName(), m_dir->path()),
             StartOutcome::ViewerShown);
    // notes.txt is not an image, so the first of the two images, at index 0, is shown.
    QCOMPARE(m_window->viewer().CurrentIndex(), 0);
    QCOMPARE(m_window->viewer().ImagePaths().size(), 2);
}

void LoadSequenceTest::fileInAFolderWithoutImagesOpensTheBrowser() {
    QFile notes(m_dir->filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    // With no image beside notes.txt, the start falls back to the browser.
    QCOMPARE(RunLoadSequence(*m_window, notes.fileName(), m_dir->path()),
             StartOutcome::BrowserShown);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->hasViewer());
}

void LoadSequenceTest::otherTextsOpenTheBrowser_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << "";
    // Switches are matched with their exact case, so /associate is not taken as the association
    // switch.
    QTest::newRow("switch in other case") << "/associate";
    QTest::newRow("missing file") << "/no/such/picture.jpg";
    QTest::newRow("quoted path") << "\"/tmp\"";
}

void LoadSequenceTest::otherTextsOpenTheBrowser() {
    QFETCH(QString, text);
    QCOMPARE(RunLoadSequence(*m_window, text, m_dir->path()), StartOutcome::BrowserShown);
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Lorvane"));
}

void LoadSequenceTest::extensionListIsInstalled() {
    // An empty command text is enough to install the extension list.
    RunLoadSequence(*m_window, QString(), m_dir->path());
    // The classic list, then today's photo types.
    QCOMPARE(
        m_window->ImageExplore1().ExtList(),
        QStringLiteral(
            "jpg gif bmp png psd tif pcx tga wbmp pcd wmf emf ico dib heic heif avif webp jxl"));
    QVERIFY(m_fakes->prompts.messages().isEmpty());
}

void LoadSequenceTest::secondInstanceIsRefused() {
    // The process id in the name keeps parallel runs of the test from sharing a lock.
    const QString name = QStringLiteral("LorvaneTest-%1").arg(QCoreApplication::applicationPid());
    {
        FileLockSingleInstance first(name);
        QVERIFY(first.tryAcquire());
        FileLockSingleInstance second(name);
        // While first holds the lock, a second holder in the same process is refused.
        QVERIFY(!second.tryAcquire());
    }
    // The lock file is left behind, but nobody holds it: a new start goes ahead.
    FileLockSingleInstance later(name);
    QVERIFY(QFile::exists(later.lockPath()));
    QVERIFY(later.tryAcquire());
    // The lock file is removed by hand, since releasing the lock leaves it on disk.
    QFile::remove(later.lockPath());
}

void LoadSequenceTest::lockOfAKilledProcessDoesNotBlock() {
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        QSKIP("flock(1) is not installed");
    const QString name = QStringLiteral("LorvaneKilled-%1").arg(QCoreApplication::applicationPid());
    // lockPathFor gives the same file the class locks, so the flock(1) process below contends for
    // it.
    const QString path = FileLockSingleInstance::lockPathFor(name);
    QProcess holder;
    // flock(1) takes an exclusive lock on the file and runs sleep 30 with the lock descriptor
    // closed, so only flock itself holds the lock and killing it ends the hold.
    holder.start(flock, {QStringLiteral("--exclusive"), QStringLiteral("--close"), path,
                         QStringLiteral("sleep"), QStringLiteral("30")});
    QVERIFY(holder.waitForStarted());
    // Retries for up to 5 s, because the holder may not have taken the lock yet when
    // waitForStarted returns.
    QTRY_VERIFY_WITH_TIMEOUT(!FileLockSingleInstance(name).tryAcquire(), 5000);
    holder.kill();
    QVERIFY(holder.waitForFinished());
    // flock(1)'s child drops its copy of the descriptor just after the fork; give it that moment.
    FileLockSingleInstance next(name);
    QTRY_VERIFY_WITH_TIMEOUT(next.tryAcquire(), 5000);
    QFile::remove(path);
}

QTEST_MAIN(LoadSequenceTest)
#include "tst_load_sequence.moc"
