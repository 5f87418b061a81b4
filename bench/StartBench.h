#pragma once

#include <QStringList>

#include <memory>

namespace lorvane {
class ImageLoader;
}

namespace lorvane::bench {

// start FILE [--runs N]: process start to the image painted in the viewer, the way
// `lorvane FILE` shows it (a child process runs the real start-up sequence with a settings file
// of its own and exits after the first paint), beside djpeg decoding the same file.
int runStart(QStringList arguments);

// The child's side of `start`: show FILE once and exit, through the loader made by
// StartEarlyLoader.
int runShowOnce(QStringList arguments);
// Made before the application object, as the program makes its loader: the photo it will show is
// its first request.
std::unique_ptr<ImageLoader> StartEarlyLoader(const QString& file);

}  // namespace lorvane::bench
