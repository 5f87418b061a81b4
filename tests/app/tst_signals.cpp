// SIGTERM ends the real program promptly at every point: just started, loading, in the viewer,
// scanning a big folder with a FIFO and a device in it (under Xvfb, driven with xdotool), and
// with a FIFO where the settings file should be. Nothing of it is left running afterwards, the
// decoder helper included.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "common/RawNames.h"

namespace {

constexpr int kPictures = 3000;
constexpr int kEndBoundMs = 10000;  // a hang detector, not a speed goal

// The ids of every process still alive (zombies aside) in the process group.
QList<int> membersOfGroup(int group) {
    QList<int> members;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool isPid = false;
        const int pid = it.fileName().toInt(&isPid);
        if (!isPid) {
            continue;
        }
        QFile stat(it.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (name) state ppid pgrp …": the name may hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[0] != "Z" && fields[2].toInt() == group) {
            members.append(pid);
        }
    }
    return members;
}

// Processor time the process has used so far, in clock ticks.
qint64 busyTicks(int pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}

// Runs a helper program to its end and gives what it printed.
QString runTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment) {
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(20000) || tool.exitCode() != 0) {
        tool.kill();
        tool.waitForFinished();
        return QString();
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

}  // namespace

class TestSignals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sigtermEndsTheProgramPromptly_data();
    void sigtermEndsTheProgramPromptly();

private:
    lorvane::testing::RawNameDir m_pictures;
};

void TestSignals::initTestCase() {
    QVERIFY(m_pictures.isValid());
    // Noise, so that every thumbnail costs a real decode and the scan takes a while.
    QImage picture(1200, 900, QImage::Format_RGB32);
    QRandomGenerator random(17);
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
    }
    const QString first = m_pictures.filePath(QStringLiteral("p00000.jpg"));
    QVERIFY(picture.save(first, "JPEG"));
    for (int i = 1; i < kPictures; ++i) {
        const QString name =
            m_pictures.filePath(QStringLiteral("p%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        QVERIFY(::link(QFile::encodeName(first).constData(), QFile::encodeName(name).constData()) ==
                0);
    }
    // What a scan must pass by without waiting on it.
    QVERIFY(
        ::mkfifo(QFile::encodeName(m_pictures.filePath(QStringLiteral("p00001a.jpg"))).constData(),
                 0600) == 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"),
                        m_pictures.filePath(QStringLiteral("p00002a.png"))));
    // Names from other systems, and links that lead round in circles.
    const QByteArray folder = QFile::encodeName(m_pictures.path()) + '/';
    for (const QByteArray& name :
         {QByteArray("p00003\xff.jpg"), QByteArray("p00004\n.jpg"), QByteArray("-p00005.jpg")}) {
        QVERIFY(::link(QFile::encodeName(first).constData(),
                       QByteArray(folder + name).constData()) == 0);
    }
    QVERIFY(::symlink("p00006a.jpg", QByteArray(folder + "p00006a.jpg").constData()) == 0);
    QVERIFY(::symlink(".", QByteArray(folder + "again").constData()) == 0);
}

void TestSignals::sigtermEndsTheProgramPromptly_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("just started") << "browser" << 0;
    QTest::newRow("loading the browser") << "browser" << 200;
    QTest::newRow("browser shown") << "browser" << 1500;
    QTest::newRow("viewer loading its folder") << "viewer" << 200;
    QTest::newRow("viewer shown") << "viewer" << 1500;
    QTest::newRow("a FIFO as the settings file") << "fifo" << 300;
    QTest::newRow("browser scanning the folder") << "scan" << 500;
}

void TestSignals::sigtermEndsTheProgramPromptly() {
    QFETCH(QString, start);
    QFETCH(int, delayMs);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The folder tree starts at the desktop: the pictures there too.
    QVERIFY(QFile::link(m_pictures.path(), home.filePath(QStringLiteral("Desktop"))));
    const QString runtime = home.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString hive = home.filePath(QStringLiteral("registry.reg"));
    if (start == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(hive).constData(), 0600) == 0);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("LORVANE_REGISTRY"), hive);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // The scan starts when the viewer goes back to the browser (Enter), in a real window.
    const bool scan = start == QLatin1String("scan");
    QProcess display;
    const auto stopDisplay = qScopeGuard([&display] {
        display.kill();
        display.waitForFinished();
    });
    if (scan) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            QSKIP("needs Xvfb and xdotool");
        }
        display.start(
            xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
        QVERIFY(display.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(display.canReadLine(), 20000);
        const QString number = QString::fromLatin1(display.readLine()).trimmed();
        environment.insert(QStringLiteral("DISPLAY"), u':' + number);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    QProcess program;
    program.setProcessEnvironment(environment);
    // A group of its own, so that whatever it starts can be found afterwards.
    program.setChildProcessModifier([] { ::setpgid(0, 0); });
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments =
        start == QLatin1String("viewer") || scan
            ? QStringList{m_pictures.filePath(QStringLiteral("p01500.jpg"))}
            : QStringList{};
    program.start(QStringLiteral(LORVANE_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());
    const int pid = int(program.processId());
    // Whatever happens, nothing of the group outlives the test.
    const auto reap = qScopeGuard([pid] { ::kill(-pid, SIGKILL); });
    if (scan) {
        const QStringList viewerWindow = {
            QStringLiteral("search"),      QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--pid"),       QString::number(pid),    QStringLiteral("--name"),
            QStringLiteral("jpg- Lorvane")};
        const QString window =
            runTool(QStringLiteral("xdotool"),
                    QStringList{QStringLiteral("search"), QStringLiteral("--sync")} +
                        viewerWindow.mid(1),
                    environment)
                .section(u'\n', 0, 0);
        QVERIFY2(!window.isEmpty(), "the viewer window did not show");
        // Keys reach the window only once it has settled; Enter until the viewer gives way.
        for (int attempt = 0; attempt < 20; ++attempt) {
            runTool(QStringLiteral("xdotool"),
                    {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}, environment);
            runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")},
                    environment);
            QTest::qWait(300);
            if (runTool(QStringLiteral("xdotool"), viewerWindow, environment).isEmpty()) {
                break;
            }
        }
    }
    if (delayMs > 0) {
        QTest::qWait(delayMs);
    }
    QCOMPARE(program.state(), QProcess::Running);
    if (scan) {
        // Busy making thumbnails, not idle: it keeps using the processor.
        const qint64 before = busyTicks(pid);
        QTest::qWait(300);
        QVERIFY2(busyTicks(pid) > before, "the browser is not scanning");
    }

    QVERIFY(::kill(pid, SIGTERM) == 0);
    const bool ended = program.waitForFinished(kEndBoundMs);
    if (!ended) {
        ::kill(-pid, SIGKILL);
        program.waitForFinished();
    }
    QVERIFY2(ended, "SIGTERM did not end the program");
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    // The decoder helper and anything else it started go too.
    QTRY_VERIFY_WITH_TIMEOUT(membersOfGroup(pid).isEmpty(), kEndBoundMs);
}

QTEST_GUILESS_MAIN(TestSignals)
#include "tst_signals.moc"
