// A wildcard pattern comes from the command line and is matched against every name of a folder.
// Matching must end quickly whatever the pattern, and on plain ASCII it must agree with the
// directory-search rules worked out here the slow, obvious way.
//
// Input: the pattern, NUL, the name.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/FileNames.h"
#include "explorer/WildcardPattern.h"

namespace {

bool isAscii(const QByteArray& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

char folded(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// "*" any run, "?" one character, everything else itself without regard to case: a table of
// which pattern prefix matches which name prefix.
bool globMatches(const QByteArray& pattern, const QByteArray& name) {
    const size_t p = size_t(pattern.size());
    const size_t n = size_t(name.size());
    std::vector<std::vector<bool>> match(p + 1, std::vector<bool>(n + 1, false));
    match[0][0] = true;
    for (size_t i = 1; i <= p; ++i) {
        const char c = pattern[qsizetype(i - 1)];
        for (size_t j = 0; j <= n; ++j) {
            if (c == '*') {
                match[i][j] = match[i - 1][j] || (j > 0 && match[i][j - 1]);
            } else if (j > 0) {
                match[i][j] = match[i - 1][j - 1] &&
                              (c == '?' || folded(c) == folded(name[qsizetype(j - 1)]));
            }
        }
    }
    return match[p][n];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\0');
    if (parts.size() != 2) {
        return 0;
    }
    // As the command line and a listing give them: a byte that is not UTF-8 is kept.
    const QString pattern = lorvane::NameFromNative(parts[0]);
    const QString name = lorvane::NameFromNative(parts[1]);
    const lorvane::WildcardPattern wildcard(pattern);
    const bool matches = wildcard.matches(name);

    // A name always matches itself once its wildcards are taken as literal, and "*" everything.
    if (!lorvane::WildcardPattern::HasWildcards(name) &&
        !lorvane::WildcardPattern(name).matches(name)) {
        __builtin_trap();
    }
    if (wildcard.matchesEverything() && !matches) {
        __builtin_trap();
    }
    if (isAscii(parts[0]) && isAscii(parts[1])) {
        // A pattern ending in ".*" also matches the name without any extension.
        bool expected = globMatches(parts[0], parts[1]);
        if (parts[0].endsWith(".*")) {
            expected = expected || globMatches(parts[0].chopped(2), parts[1]);
        }
        if (matches != expected) {
            __builtin_trap();
        }
    }
    return 0;
}
