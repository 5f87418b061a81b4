/*
 * Decodes files in a separate helper process started from beside the program, one request and one
 * reply per file over a SOCK_SEQPACKET pair. Decode holds lock_ for the whole call, starts the
 * helper on demand and hands each attempt to exchange, which copies the input into a sealed memfd,
 * sends the request, waits up to the wall-clock limit and checks the reply. Pixels come back in a
 * second memfd that takeFrames checks for seals and bounds before mapping each frame; each QImage
 * owns its mapping through unmap. A failed send, a timeout or a short or malformed reply kills the
 * helper through stop, so the next file gets a fresh one.
 */
#include "components/sandbox/SandboxedDecoder.h"

#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "components/formats/FormatRegistry.h"
#include "components/sandbox/DecoderProtocol.h"

extern char** environ;

namespace lorvane {

namespace {

using namespace sandbox;

// The one reason given for a timeout, a crashed helper or a malformed reply alike.
DecodedImage damaged(ImageFormat format) {
    DecodedImage result;
    result.format = format;
    result.reason = QStringLiteral("The file is truncated or damaged");
    return result;
}

QString besideProgram() {
    char buffer[PATH_MAX];
    // readlink writes no terminator, so the returned length bounds the string; on failure the path
    // is empty and Available() reports false.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return {};
    }
    return QFileInfo(QString::fromLocal8Bit(buffer, length)).absolutePath() +
           QStringLiteral("/lorvane-decoder");
}

// Only 32-bit pixel layouts pass, which is what lets takeFrames require bytesPerLine of at least
// width * 4.
bool knownLayout(int format) {
    switch (format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return true;
        default:
            return false;
    }
}

struct Mapping {
    void* address;
    size_t length;
};

// QImage's cleanup function, run when the last copy of the image data goes; it also frees the
// Mapping allocated in takeFrames.
void unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    ::munmap(mapping->address, mapping->length);
    delete mapping;
}

// The colour profile from the helper's memfd, read (not mapped) within the file's bounds.
bool takeProfile(const Reply& reply, int memfd, quint64 total, DecodedImage* result) {
    if (reply.iccLength == 0) {
        return true;
    }
    // Comparing iccOffset with total first keeps the subtraction from wrapping, and iccOffset +
    // iccLength is never computed: with total 8192 and offset 4096, a length of 5000 exceeds 4096
    // and is refused.
    if (reply.iccLength > kMaxIccProfile || reply.iccOffset > total ||
        reply.iccLength > total - reply.iccOffset) {
        return false;
    }
    QByteArray profile(qsizetype(reply.iccLength), Qt::Uninitialized);
    // A short read means the profile lies past the file's end, and is refused.
    const ssize_t got =
        ::pread(memfd, profile.data(), size_t(profile.size()), off_t(reply.iccOffset));
    if (got != ssize_t(profile.size())) {
        return false;
    }
    result->iccProfile = profile;
    return true;
}

// Pixels from the helper, checked against the memfd before any is read: the helper may be
// compromised, so sizes are not trusted, and the memfd must be sealed against shrinking (a
// shrunk memfd would fault our mapping).
bool takeFrames(const Reply& reply, int memfd, DecodedImage* result) {
    // A memfd sealed against shrinking cannot be cut short under our mappings, and F_SEAL_SEAL
    // keeps the seal set fixed.
    const int seals = ::fcntl(memfd, F_GET_SEALS);
    if (seals < 0 || (seals & (F_SEAL_SHRINK | F_SEAL_SEAL)) != (F_SEAL_SHRINK | F_SEAL_SEAL)) {
        return false;
    }
    struct stat info {};
    if (::fstat(memfd, &info) != 0 || info.st_size <= 0) {
        return false;
    }
    const quint64 total = quint64(info.st_size);
    const long page = ::sysconf(_SC_PAGESIZE);
    for (int i = 0; i < reply.frameCount; ++i) {
        const Frame& frame = reply.frames[i];
        // The width * 4 product is taken in 64 bits so a huge width cannot overflow; mmap needs a
        // page-aligned offset.
        if (frame.width <= 0 || frame.height <= 0 || !knownLayout(frame.qimageFormat) ||
            qint64(frame.bytesPerLine) < qint64(frame.width) * 4 || frame.offset % page != 0) {
            return false;
        }
        // Two values of at most 2^31 multiply without overflow in 64 bits; the bounds check then
        // mirrors the one in takeProfile.
        const quint64 length = quint64(frame.bytesPerLine) * quint64(frame.height);
        if (frame.offset > total || length > total - frame.offset) {
            return false;
        }
        // A private mapping gives the image copy-on-write pages, so painting on it never reaches
        // the memfd.
        void* address = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, memfd,
                               off_t(frame.offset));
        if (address == MAP_FAILED) {
            return false;
        }
        QImage image(static_cast<uchar*>(address), frame.width, frame.height, frame.bytesPerLine,
                     QImage::Format(frame.qimageFormat), unmap,
                     new Mapping{address, size_t(length)});
        result->frames.append(image);
    }
    return takeProfile(reply, memfd, total, result);
}

}  // namespace

SandboxedDecoder::SandboxedDecoder(QString helperPath, Limits limits)
    : helperPath_(std::move(helperPath)), limits_(limits) {}

SandboxedDecoder::SandboxedDecoder(QString helperPath)
    : SandboxedDecoder(std::move(helperPath), Limits{}) {}

// Closes the socket and kills and reaps any running helper before the object goes.
SandboxedDecoder::~SandboxedDecoder() {
    const std::lock_guard<std::mutex> guard(lock_);
    stop();
}

// Built on first use; with an empty path, start fails and every decode reports that the helper
// could not be started.
SandboxedDecoder& SandboxedDecoder::Shared() {
    static SandboxedDecoder shared(besideProgram());
    return shared;
}

bool SandboxedDecoder::Available() const {
    return !helperPath_.isEmpty() && QFileInfo(helperPath_).isExecutable();
}

qint64 SandboxedDecoder::HelperPid() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return pid_;
}

bool SandboxedDecoder::start() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        return false;
    }
    // Above the helper's fixed descriptor, so that the dup2 below always clears close-on-exec.
    const int child = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kSocketFd + 1);
    ::close(pair[1]);
    if (child < 0) {
        ::close(pair[0]);
        return false;
    }
    // dup2 onto descriptor 3 clears close-on-exec on the copy, so the helper inherits only that
    // end; argv[1] is the memory limit in decimal, which the helper treats as no limit when zero.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, child, kSocketFd);
    const QByteArray program = helperPath_.toLocal8Bit();
    const QByteArray memory = QByteArray::number(limits_.memoryBytes);
    char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(memory.constData()),
                    nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(child);
    if (spawned != 0) {
        ::close(pair[0]);
        return false;
    }
    socket_ = pair[0];
    pid_ = pid;
    return true;
}

// Closing the socket first, then SIGKILL and waitpid, retried on EINTR, leaves no zombie and
// clears both fields so the next Decode starts afresh.
void SandboxedDecoder::stop() {
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }
}

DecodedImage SandboxedDecoder::Decode(const QByteArray& data, ImageFormat format) {
    const FormatHandler* handler = FindHandler(format);
    if (handler == nullptr) {
        DecodedImage result;
        result.format = format;
        result.reason = QStringLiteral("Unsupported image format");
        return result;
    }
    return Decode(data, *handler);
}

DecodedImage SandboxedDecoder::Decode(const QByteArray& data, const FormatHandler& handler,
                                      QSize maxSize) {
    const ImageFormat format = handler.format();
    // Holding the lock across the whole exchange allows only one request in flight on the socket.
    const std::lock_guard<std::mutex> guard(lock_);
    // A helper found gone before it took the request (it retires itself, or died idle) is
    // replaced once; one that fails on the request itself is not given the file again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (socket_ < 0 && !start()) {
            DecodedImage result;
            result.format = format;
            result.reason = QStringLiteral("The decoder helper could not be started");
            return result;
        }
        bool retry = false;
        DecodedImage result = exchange(data, handler, maxSize, &retry);
        if (!retry) {
            return result;
        }
    }
    // Reached only when both attempts failed to deliver the request.
    return damaged(format);
}

DecodedImage SandboxedDecoder::exchange(const QByteArray& data, const FormatHandler& handler,
                                        QSize maxSize, bool* retry) {
    const ImageFormat format = handler.format();
    const int input = ::memfd_create("lorvane-input", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (input < 0) {
        return damaged(format);
    }
    const char* bytes = data.constData();
    qsizetype left = data.size();
    // Handles partial writes and EINTR; a write of zero bytes counts as failure rather than
    // looping forever.
    while (left > 0) {
        const ssize_t written = ::write(input, bytes, size_t(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ::close(input);
            return damaged(format);
        }
        bytes += written;
        left -= written;
    }
    ::fcntl(input, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    Request request;
    request.format = int(format);
    request.size = quint64(data.size());
    request.cpuSeconds = quint32(limits_.cpuSeconds);
    // The zero-filled array keeps its last byte as the terminator; a name of 32 bytes or more is
    // truncated and the helper then answers with an unsupported format.
    std::strncpy(request.handler, handler.name(), sizeof(request.handler) - 1);
    // An invalid QSize leaves 0 x 0, which the helper reads as every image whole.
    if (maxSize.isValid()) {
        request.maxWidth = maxSize.width();
        request.maxHeight = maxSize.height();
    }
    const long sent = SendWithFd(socket_, &request, sizeof(request), input);
    ::close(input);
    // The helper never took the request, so Decode may start a new one and send the file once
    // more.
    if (sent != long(sizeof(request))) {
        *retry = true;
        stop();
        return damaged(format);
    }

    pollfd waiting{socket_, POLLIN, 0};
    // The deadline is fixed once, so polls resumed after EINTR wait only for what remains rather
    // than the full limit again.
    const auto deadline = std::chrono::steady_clock::now() + limits_.wallClock;
    for (;;) {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (remaining.count() <= 0) {
            stop();
            return damaged(format);
        }
        const int ready = ::poll(&waiting, 1, int(remaining.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // A timeout or poll error kills the helper, which may still be spinning on the file.
        if (ready <= 0) {
            stop();
            return damaged(format);
        }
        break;
    }
    // The reply carries a thousand frames and a 1024-byte reason, about 25 KB, so it lives on the
    // heap.
    auto reply = std::make_unique<Reply>();
    int memfd = -1;
    const long got = ReceiveWithFd(socket_, reply.get(), sizeof(Reply), &memfd);
    if (got != long(sizeof(Reply))) {
        // Crashed, killed by its limits, or talking nonsense: a new helper for the next file.
        if (memfd >= 0) {
            ::close(memfd);
        }
        stop();
        return damaged(format);
    }
    DecodedImage result;
    result.format = format;
    result.bitsPerPixel = reply->bitsPerPixel;
    // Only the three low bits pass, those of Qt's mirror, flip and rotate-by-90 flags.
    result.transformation = QImageIOHandler::Transformations(reply->transformation & 7);
    const int reasonLength = std::clamp(reply->reasonLength, 0, kMaxReason);
    result.reason = QString::fromUtf8(reply->reason, reasonLength);
    // frameCount is checked before takeFrames indexes the fixed frames array with it.
    if (reply->frameCount < 0 || reply->frameCount > kMaxFrames ||
        (reply->frameCount > 0 && (memfd < 0 || !takeFrames(*reply, memfd, &result)))) {
        if (memfd >= 0) {
            ::close(memfd);
        }
        stop();
        return damaged(format);
    }
    if (memfd >= 0) {
        ::close(memfd);
    }
    // No pixels and no reason is treated as damage, though the helper is kept.
    if (result.frames.isEmpty() && result.reason.isEmpty()) {
        return damaged(format);
    }
    return result;
}

}  // namespace lorvane
