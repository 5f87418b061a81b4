#pragma once

#include <QByteArray>

namespace lorvane::testing {

// Failures of the system calls that carry file content, injected for the fault tests. Linked into
// the fault suite only: its read, write, fsync and close stand in for the C library's in the whole
// program and pass every call through until a fault is armed.
enum class FaultCall { Read, Write, Fsync, Close };

// Calls on a file whose path contains pathPart fail with error once afterBytes bytes have passed
// through such calls (for Fsync and Close: at once). A write that would cross the mark is cut
// short at it, as a disk that fills up does; every later call fails.
void injectFault(FaultCall call, const QByteArray& pathPart, qint64 afterBytes, int error);
void clearFaults();
// How many calls failed since the last clearFaults().
int injectedFailures();

}  // namespace lorvane::testing
