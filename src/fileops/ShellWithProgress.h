#pragma once

#include "fileops/FileOperationProgress.h"
#include "platform/ShellFileOperation.h"

namespace lorvane {

// The shell's progress display: runs each request through another shell with a progress window
// (with Cancel) for long copies and moves, and takes the window down when the request has ended,
// whatever its outcome. A request that brings its own progress callback keeps it.
class ShellWithProgress : public ShellFileOperation {
public:
    explicit ShellWithProgress(ShellFileOperation& shell, int delayMs = 600);

    ShellFileOperationResult run(const ShellFileOperationRequest& request) override;

    const FileOperationProgress& progress() const { return m_progress; }

private:
    ShellFileOperation& m_shell;
    FileOperationProgress m_progress;
};

}  // namespace lorvane
