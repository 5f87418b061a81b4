// lorvane-decoder: decodes one file at a time for SandboxedDecoder, on descriptor 3.
#include <QGuiApplication>
#include <QImage>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "components/formats/FormatRegistry.h"
#include "components/sandbox/DecoderProtocol.h"

using namespace lorvane;
using namespace lorvane::sandbox;

namespace {

// The helper's own budget of CPU seconds over its life; past it, it retires after the reply and
// the client starts a fresh one.
constexpr rlim_t kLifetimeCpuSeconds = 3600;

rlim_t cpuUsed() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1);
}

// Libraries load modules, fonts and configuration on first use (each ImageMagick coder is a
// module, libemf2svg is loaded on first use too): all of it happens here, before the lockdown
// forbids opening files.
void warmUp() {
    for (const FormatHandler* handler : FormatHandlers()) {
        if (handler->risky()) {
            handler->warmUp();
        }
        for (const FormatHandler* next = handler->fallback(); next != nullptr;
             next = next->fallback()) {
            if (next->risky()) {
                next->warmUp();
            }
        }
    }
}

// The folders risky decoders may still read from once locked down (fonts).
QStringList readableFolders() {
    QStringList folders;
    for (const FormatHandler* handler : FormatHandlers()) {
        for (const FormatHandler* h = handler; h != nullptr; h = h->fallback()) {
            if (!h->risky()) {
                continue;
            }
            for (const QString& folder : h->readableFolders()) {
                if (!folders.contains(folder)) {
                    folders.append(folder);
                }
            }
        }
    }
    return folders;
}

// Landlock: from here on files can be opened for reading only beneath `folders`, and nothing
// anywhere can be written, created, removed or run. False where the kernel has no Landlock.
bool restrictFilesTo(const QStringList& folders) {
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        return false;
    }
    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs =
        LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_READ_FILE |
        LANDLOCK_ACCESS_FS_READ_DIR | LANDLOCK_ACCESS_FS_REMOVE_DIR |
        LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
        LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG | LANDLOCK_ACCESS_FS_MAKE_SOCK |
        LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) {
        attributes.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
    }
#ifdef LANDLOCK_ACCESS_FS_TRUNCATE
    if (abi >= 3) {
        attributes.handled_access_fs |= LANDLOCK_ACCESS_FS_TRUNCATE;
    }
#endif
    const int ruleset =
        int(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof(attributes), 0));
    if (ruleset < 0) {
        return false;
    }
    for (const QString& folder : folders) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        landlock_path_beneath_attr rule{};
        rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
        rule.parent_fd = fd;
        ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
        ::close(fd);
    }
    const bool restricted = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                            ::syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    ::close(ruleset);
    return restricted;
}

// Refuses an open or openat whose flags ask for more than reading (flags are argument
// `flagsArgument`): writing, creating, truncating, an unnamed temporary file.
bool refuseOpensBeyondReading(scmp_filter_ctx filter, int call, unsigned flagsArgument) {
    const uint32_t refused = SCMP_ACT_ERRNO(EACCES);
    bool ok = true;
    for (const scmp_datum_t mode :
         {scmp_datum_t(O_WRONLY), scmp_datum_t(O_RDWR), scmp_datum_t(3)}) {
        ok = ok &&
             seccomp_rule_add(filter, refused, call, 1,
                              SCMP_CMP(flagsArgument, SCMP_CMP_MASKED_EQ, O_ACCMODE, mode)) == 0;
    }
    for (const scmp_datum_t flag : {scmp_datum_t(O_CREAT), scmp_datum_t(O_TRUNC),
                                    scmp_datum_t(O_APPEND), scmp_datum_t(__O_TMPFILE)}) {
        ok = ok && seccomp_rule_add(filter, refused, call, 1,
                                    SCMP_CMP(flagsArgument, SCMP_CMP_MASKED_EQ, flag, flag)) == 0;
    }
    return ok;
}

// From here on: no file opened (but for reading, beneath the folders Landlock lets through,
// where the kernel has Landlock), none created, no socket, no new program. Everything else the
// libraries need (memory, threads, time) stays allowed.
bool lockDown() {
    const bool landlocked = restrictFilesTo(readableFolders());
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return false;
    }
    const int refused = SCMP_ACT_ERRNO(EACCES);
    bool ok = true;
    if (landlocked) {
        ok = refuseOpensBeyondReading(filter, SCMP_SYS(openat), 2) &&
             refuseOpensBeyondReading(filter, SCMP_SYS(open), 1);
    } else {
        ok = seccomp_rule_add(filter, uint32_t(refused), SCMP_SYS(open), 0) == 0 &&
             seccomp_rule_add(filter, uint32_t(refused), SCMP_SYS(openat), 0) == 0;
    }
    // openat2 keeps its flags in memory a filter cannot read: refused whole.
    for (int call : {SCMP_SYS(openat2),
                     SCMP_SYS(creat),
                     SCMP_SYS(open_by_handle_at),
                     SCMP_SYS(name_to_handle_at),
                     SCMP_SYS(truncate),
                     SCMP_SYS(rename),
                     SCMP_SYS(renameat),
                     SCMP_SYS(renameat2),
                     SCMP_SYS(unlink),
                     SCMP_SYS(unlinkat),
                     SCMP_SYS(mkdir),
                     SCMP_SYS(mkdirat),
                     SCMP_SYS(link),
                     SCMP_SYS(linkat),
                     SCMP_SYS(symlink),
                     SCMP_SYS(symlinkat),
                     SCMP_SYS(chmod),
                     SCMP_SYS(fchmodat),
                     SCMP_SYS(connect),
                     SCMP_SYS(bind),
                     SCMP_SYS(listen),
                     SCMP_SYS(accept),
                     SCMP_SYS(accept4),
                     SCMP_SYS(sendto),
                     SCMP_SYS(socketpair),
                     SCMP_SYS(ptrace),
                     SCMP_SYS(process_vm_writev),
                     SCMP_SYS(process_vm_readv),
                     SCMP_SYS(mount),
                     SCMP_SYS(chroot)}) {
        ok = ok && seccomp_rule_add(filter, uint32_t(refused), call, 0) == 0;
    }
    // Sockets of any family but the one we already hold are refused; so is starting a program,
    // refused rather than fatal: ImageMagick turns to Ghostscript for text it cannot draw itself,
    // and must see that fail to go on without it.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 0) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(execve), 0) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(execveat), 0) == 0;
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

#ifdef LORVANE_DECODER_TEST_HOOKS
// Test build only: inputs starting "LORVANE-TEST " misbehave on purpose.
bool testHook(const QByteArray& data, Reply* reply) {
    if (!data.startsWith("LORVANE-TEST ")) {
        return false;
    }
    const QByteArray what = data.mid(13).trimmed();
    if (what == "crash") {
        std::abort();
    } else if (what == "spin") {
        volatile unsigned long n = 0;
        for (;;) {
            n = n + 1;
        }
    } else if (what == "sleep") {
        for (;;) {
            ::pause();
        }
    } else if (what == "allocate") {
        std::vector<std::unique_ptr<char[]>> held;
        for (;;) {
            held.emplace_back(new char[16 << 20]);
            *reinterpret_cast<volatile char*>(held.back().get()) = 1;
        }
    } else if (what == "open" || what == "create" || what == "socket" || what == "read font" ||
               what == "write font" || what == "run") {
        // A font file: the first one beneath the font folders the helper may read.
        QByteArray font;
        for (const QString& folder : readableFolders()) {
            QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
            if (files.hasNext()) {
                font = QFile::encodeName(files.next());
                break;
            }
        }
        int fd = -1;
        if (what == "open") {
            fd = ::open("/etc/hostname", O_RDONLY);
        } else if (what == "create") {
            fd = ::open("/tmp/lorvane-decoder-probe", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        } else if (what == "socket") {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
        } else if (what == "read font" || what == "write font") {
            fd = ::open(font.constData(), what == "read font" ? O_RDONLY : O_RDWR);
        } else {
            char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
            fd = ::execve("/bin/true", arguments, environ);
        }
        const int err = errno;
        const QByteArray text =
            fd >= 0 ? QByteArray("opened") : QByteArray("refused: ") + std::strerror(err);
        reply->reasonLength = int(text.size());
        std::memcpy(reply->reason, text.constData(), size_t(text.size()));
        return true;
    }
    return false;
}
#endif

// The frames laid out page by page in one sealed memfd, the colour profile after them.
int packFrames(const QList<QImage>& frames, const QByteArray& profile, Reply* reply) {
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<QImage> images;
    quint64 total = 0;
    for (const QImage& frame : frames.mid(0, kMaxFrames)) {
        QImage image = frame;
        if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32 &&
            image.format() != QImage::Format_ARGB32_Premultiplied) {
            image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                  : QImage::Format_RGB32);
        }
        Frame& out = reply->frames[images.size()];
        out.width = image.width();
        out.height = image.height();
        out.qimageFormat = int(image.format());
        out.bytesPerLine = int(image.bytesPerLine());
        out.offset = total;
        total += (quint64(image.sizeInBytes()) + page - 1) / page * page;
        images.push_back(image);
    }
    reply->frameCount = int(images.size());
    if (images.empty()) {
        return -1;
    }
    if (!profile.isEmpty() && quint64(profile.size()) <= kMaxIccProfile) {
        reply->iccOffset = total;
        reply->iccLength = quint64(profile.size());
        total += (reply->iccLength + page - 1) / page * page;
    }
    const int memfd = ::memfd_create("lorvane-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memfd < 0 || ::ftruncate(memfd, off_t(total)) != 0) {
        return -1;
    }
    void* base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
    if (base == MAP_FAILED) {
        ::close(memfd);
        return -1;
    }
    for (size_t i = 0; i < images.size(); ++i) {
        std::memcpy(static_cast<char*>(base) + reply->frames[i].offset, images[i].constBits(),
                    size_t(images[i].sizeInBytes()));
    }
    if (reply->iccLength > 0) {
        std::memcpy(static_cast<char*>(base) + reply->iccOffset, profile.constData(),
                    size_t(reply->iccLength));
    }
    ::munmap(base, total);
    ::fcntl(memfd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return memfd;
}

// The named handler's own decode, as in process; only risky handlers are served.
DecodedImage decode(const QByteArray& data, const Request& request, ImageFormat format) {
    const QByteArray name(request.handler, qsizetype(qstrnlen(request.handler, kMaxHandlerName)));
    const FormatHandler* handler = FindHandlerByName(name);
    if (handler == nullptr || !handler->risky() || handler->format() != format) {
        DecodedImage refused;
        refused.reason = QStringLiteral("Unsupported image format");
        return refused;
    }
    // 0 x 0 asks for every image whole; a QSize of 0 x 0 would count as valid, a reduced decode.
    const bool reduced = request.maxWidth > 0 && request.maxHeight > 0;
    return DecodeWithHandler(*handler, data,
                             reduced ? QSize(request.maxWidth, request.maxHeight) : QSize());
}

QByteArray readInput(int fd, quint64 size) {
    QByteArray data;
    if (size == 0 || size > quint64(std::numeric_limits<qsizetype>::max())) {
        return data;
    }
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped != MAP_FAILED) {
        data = QByteArray(static_cast<const char*>(mapped), qsizetype(size));
        ::munmap(mapped, size);
    }
    return data;
}

}  // namespace

int main(int argc, char** argv) {
    if (::fcntl(kSocketFd, F_GETFD) < 0) {
        return 2;
    }
    // AddressSanitizer reserves terabytes of address space for its shadow memory, so a limit on
    // the address space would stop a sanitizer build before it starts.
#if !defined(__SANITIZE_ADDRESS__)
    const rlim_t memory = argc > 1 ? rlim_t(std::strtoull(argv[1], nullptr, 10)) : 0;
    if (memory > 0) {
        const rlimit limit{memory, memory};
        ::setrlimit(RLIMIT_AS, &limit);
    }
#endif
    // A helper stopped by a limit leaves no core file behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit cpu{kLifetimeCpuSeconds, kLifetimeCpuSeconds};
    ::setrlimit(RLIMIT_CPU, &cpu);

    // Qt SVG (the EMF path) paints through QPainter, which wants a GUI application.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    warmUp();
    if (!lockDown()) {
        return 3;
    }

    for (;;) {
        Request request;
        int input = -1;
        const long got = ReceiveWithFd(kSocketFd, &request, sizeof(request), &input);
        if (got <= 0) {
            return 0;
        }
        if (got != long(sizeof(request)) || request.magic != kRequestMagic || input < 0) {
            return 4;
        }
        // This file's CPU budget on top of what the helper has used so far.
        const rlim_t used = cpuUsed();
        const rlimit perFile{
            std::min(used + rlim_t(std::max(1u, request.cpuSeconds)), kLifetimeCpuSeconds),
            kLifetimeCpuSeconds};
        ::setrlimit(RLIMIT_CPU, &perFile);

        const QByteArray data = readInput(input, request.size);
        ::close(input);
        auto reply = std::make_unique<Reply>();
        const auto format = ImageFormat(request.format);
        reply->format = request.format;
        bool handled = false;
#ifdef LORVANE_DECODER_TEST_HOOKS
        handled = testHook(data, reply.get());
#endif
        int memfd = -1;
        if (!handled) {
            const DecodedImage result = decode(data, request, format);
            reply->bitsPerPixel = result.bitsPerPixel;
            reply->transformation = int(result.transformation);
            const QByteArray reason = result.reason.toUtf8().left(kMaxReason);
            reply->reasonLength = int(reason.size());
            std::memcpy(reply->reason, reason.constData(), size_t(reason.size()));
            if (result.reason.isEmpty()) {
                memfd = packFrames(result.frames, result.iccProfile, reply.get());
                if (memfd < 0) {
                    const QByteArray tooLarge("The image is too large to open");
                    reply->frameCount = 0;
                    reply->reasonLength = int(tooLarge.size());
                    std::memcpy(reply->reason, tooLarge.constData(), size_t(tooLarge.size()));
                }
            }
        }
        const long sent = SendWithFd(kSocketFd, reply.get(), sizeof(Reply), memfd);
        if (memfd >= 0) {
            ::close(memfd);
        }
        if (sent != long(sizeof(Reply)) || cpuUsed() + 60 > kLifetimeCpuSeconds) {
            return 0;
        }
    }
}
