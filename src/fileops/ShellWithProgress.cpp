/*
 * Wraps another shell so that each request reports progress to a progress window, which is
 * finished once the wrapped shell returns.
 */
#include "fileops/ShellWithProgress.h"

namespace lorvane {

ShellWithProgress::ShellWithProgress(ShellFileOperation& shell, int delayMs)
    : m_shell(shell), m_progress(delayMs) {}

ShellFileOperationResult ShellWithProgress::run(const ShellFileOperationRequest& request) {
    // The request is const, so a copy takes the added callback.
    ShellFileOperationRequest shown = request;
    if (!shown.progress)
        shown.progress = [this](const ShellProgress& progress) {
            return m_progress.update(progress);
        };
    const ShellFileOperationResult result = m_shell.run(shown);
    // finish() runs whatever the result is.
    m_progress.finish();
    return result;
}

}  // namespace lorvane
