/*
 * Replaces the C library's read, write, fsync and close for the whole program with wrappers that
 * find the real functions through dlsym(RTLD_NEXT) and ask about the one armed fault before each
 * call. injectFault sets that fault under a mutex. allowance decides per call how many bytes may
 * pass, or that the call fails. account adds the bytes really moved to the fault's running total.
 * A fault matches only its own kind of call, and only descriptors whose /proc path contains
 * pathPart. Each refusal raises a counter that injectFault resets and injectedFailures reports.
 */
#include "FaultInjection.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>

namespace lorvane::testing {

namespace {

// The one armed fault; passed counts the bytes already moved through matching calls, so afterBytes
// - passed is what may still go.
struct Fault {
    FaultCall call;
    QByteArray pathPart;
    qint64 afterBytes = 0;
    int error = 0;
    qint64 passed = 0;
};

std::mutex g_mutex;
std::optional<Fault> g_fault;
int g_failures = 0;

// Each wrapper calls this once through a function-local static; RTLD_NEXT yields the definition
// after this one in lookup order, the C library's.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The path an open descriptor names, from /proc (a deleted file reads "… (deleted)").
QByteArray pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target);
    return n > 0 ? QByteArray(target, n) : QByteArray();
}

struct Allowance {
    qint64 bytes = 0;  // how many of the bytes asked for may be moved; -1: fail with error
    int error = 0;
    bool counted = false;  // the call is on a file the fault watches
};

// With afterBytes 1048576 and passed 1000000, a write of 65536 may move only 48576 bytes, and the
// next matching call finds nothing left and fails. Calls of another kind or on another file pass
// whole and uncounted; Fsync and Close fail as soon as they match.
Allowance allowance(FaultCall call, int fd, qint64 count) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_fault || g_fault->call != call || !pathOf(fd).contains(g_fault->pathPart)) {
        return {count, 0, false};
    }
    const qint64 left = g_fault->afterBytes - g_fault->passed;
    if (left <= 0 || call == FaultCall::Fsync || call == FaultCall::Close) {
        ++g_failures;
        return {-1, g_fault->error, true};
    }
    return {std::min(count, left), 0, true};
}

// Only bytes really moved count: a failed call returns -1 and a call on another file is uncounted,
// so neither moves the mark.
void account(const Allowance& allowed, qint64 moved) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (g_fault && allowed.counted && moved > 0) {
        g_fault->passed += moved;
    }
}

}  // namespace

void injectFault(FaultCall call, const QByteArray& pathPart, qint64 afterBytes, int error) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_fault = Fault{call, pathPart, afterBytes, error, 0};
    g_failures = 0;
}

void clearFaults() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    g_fault.reset();
}

int injectedFailures() {
    const std::lock_guard<std::mutex> lock(g_mutex);
    return g_failures;
}

}  // namespace lorvane::testing

using lorvane::testing::FaultCall;

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const auto real = lorvane::testing::next<ssize_t (*)(int, void*, size_t)>("read");
    const auto allowed = lorvane::testing::allowance(FaultCall::Read, fd, qint64(count));
    if (allowed.bytes < 0) {
        errno = allowed.error;
        return -1;
    }
    const ssize_t n = real(fd, buffer, size_t(allowed.bytes));
    lorvane::testing::account(allowed, n);
    return n;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    static const auto real = lorvane::testing::next<ssize_t (*)(int, const void*, size_t)>("write");
    const auto allowed = lorvane::testing::allowance(FaultCall::Write, fd, qint64(count));
    if (allowed.bytes < 0) {
        errno = allowed.error;
        return -1;
    }
    const ssize_t n = real(fd, buffer, size_t(allowed.bytes));
    lorvane::testing::account(allowed, n);
    return n;
}

extern "C" int fsync(int fd) {
    static const auto real = lorvane::testing::next<int (*)(int)>("fsync");
    const auto allowed = lorvane::testing::allowance(FaultCall::Fsync, fd, 0);
    if (allowed.bytes < 0) {
        errno = allowed.error;
        return -1;
    }
    return real(fd);
}

// As on NFS: the descriptor is gone either way, and the error reports a write that never made it.
extern "C" int close(int fd) {
    static const auto real = lorvane::testing::next<int (*)(int)>("close");
    const auto allowed = lorvane::testing::allowance(FaultCall::Close, fd, 0);
    const int result = real(fd);
    if (allowed.bytes < 0) {
        errno = allowed.error;
        return -1;
    }
    return result;
}
