// The command line is the one input of the program a file manager hands over unchecked. Its
// classification must hold for any arguments: the switches only exactly, the version question
// only alone, an existing path opens the viewer on its own folder, anything else the browser.
// Paths are looked up for real, in a folder of the fuzzer's own with awkward entries.
//
// Input: the arguments, separated by NUL bytes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/FileNames.h"
#include "app/Startup.h"

namespace {

QByteArray g_sandbox;

// By the entries' own bytes: QDir would leave the name that is not UTF-8 behind.
void removeTree(const QString& folder) {
    for (const lorvane::FolderEntry& entry :
         lorvane::ReadFolder(folder).value_or(QList<lorvane::FolderEntry>())) {
        const QByteArray path = lorvane::NativeName(folder + QLatin1Char('/') + entry.name);
        if (entry.type == lorvane::FolderEntry::Type::Folder) {
            removeTree(lorvane::NameFromNative(path));
            ::rmdir(path.constData());
        } else {
            ::unlink(path.constData());
        }
    }
}

void removeSandbox() {
    removeTree(lorvane::NameFromNative(g_sandbox));
    ::rmdir(g_sandbox.constData());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/fuzz_command_line-XXXXXX";
    if (!::mkdtemp(folder) || ::chdir(folder) != 0) {
        std::abort();
    }
    g_sandbox = folder;
    std::atexit(removeSandbox);
    // A picture, a folder named like one, a FIFO, a broken link, a link loop, a name that is not
    // UTF-8 and one with a line break.
    QDir().mkpath(QStringLiteral("album.jpg/inner"));
    QFile picture(QStringLiteral("a.jpg"));
    picture.open(QIODevice::WriteOnly);
    ::mkfifo("pipe.jpg", 0600);
    ::symlink("missing.jpg", "broken.jpg");
    ::symlink("loop", "loop");
    ::close(::open("b\xff.jpg", O_WRONLY | O_CREAT, 0600));
    ::close(::open("c\nd.jpg", O_WRONLY | O_CREAT, 0600));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No input is a start without arguments.
    QStringList arguments;
    if (size > 0) {
        for (const QByteArray& part :
             QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0')) {
            // As the program takes them: every byte kept, UTF-8 or not.
            arguments.append(lorvane::NameFromNative(part));
        }
    }
    const QString text = lorvane::CommandTextFromArguments(arguments);
    qsizetype length = arguments.isEmpty() ? 0 : arguments.size() - 1;
    for (const QString& argument : arguments) {
        length += argument.size();
    }
    if (text.size() != length || (!arguments.isEmpty() && !text.startsWith(arguments.first()))) {
        __builtin_trap();
    }
    if (lorvane::AsksForVersion(arguments) != (arguments == QStringList{"--version"})) {
        __builtin_trap();
    }

    // Absolute paths and ".." would reach out of the fuzzer's folder into the machine's; for
    // them the path test is a coin the text itself tosses.
    const bool local = !text.startsWith(QLatin1Char('/')) && !text.contains(QLatin1String(".."));
    const bool exists = local ? lorvane::IsExistingPath(text) : (qHash(text) & 1) != 0;
    const lorvane::StartPlan plan =
        lorvane::PlanStart(text, [exists](const QString&) { return exists; });
    const bool isSwitch =
        text == QLatin1String("/Associate") || text == QLatin1String("/DeAssociate");
    if (plan.endsAfterAssociation() != isSwitch ||
        plan.runsAssociateImageTypes() == (text == QLatin1String("/DeAssociate"))) {
        __builtin_trap();
    }
    if (!isSwitch) {
        const bool opens = plan.kind == lorvane::StartKind::OpenViewer;
        if (opens != exists || (opens && plan.path != text)) {
            __builtin_trap();
        }
        // The folder is the text before its last "/", the rest a name without one.
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        if (opens && plan.folder != (slash < 0 ? QString() : text.left(slash))) {
            __builtin_trap();
        }
    }
    // Without wildcards the answer is whether the entry itself is there, links not followed.
    if (local && !text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char('?')) &&
        !text.isEmpty() && !text.endsWith(QLatin1Char('/'))) {
        struct stat st {};
        const bool there = ::lstat(lorvane::NativeName(text).constData(), &st) == 0;
        if (there != exists) {
            __builtin_trap();
        }
    }
    return 0;
}
