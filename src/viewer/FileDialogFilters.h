#pragma once

#include <QString>

namespace lorvane {

// The open dialog's filter: every type the viewer shows, then one entry per type, then all files.
extern const QString kOpenFilter;

}  // namespace lorvane
