#include "explorer/WildcardPattern.h"

#include <QChar>
#include <QList>

namespace lorvane {

namespace {

constexpr char32_t kAnyRun = U'*';
constexpr char32_t kAnyOne = U'?';

std::vector<char32_t> foldedCodePoints(const QString& text) {
    std::vector<char32_t> folded;
    folded.reserve(size_t(text.size()));
    for (const char32_t c : text.toUcs4()) {
        folded.push_back(QChar::toCaseFolded(c));
    }
    return folded;
}

// The greedy match that backs up to the last star: every star only ever moves forward, so the
// work is bounded by the product of the two lengths.
bool globMatches(const std::vector<char32_t>& pattern, size_t patternEnd,
                 const std::vector<char32_t>& name) {
    size_t p = 0;
    size_t n = 0;
    size_t starAt = patternEnd;  // none yet
    size_t resumeAt = 0;
    while (n < name.size()) {
        if (p < patternEnd && pattern[p] == kAnyRun) {
            starAt = p++;
            resumeAt = n;
        } else if (p < patternEnd && (pattern[p] == kAnyOne || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (starAt != patternEnd) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < patternEnd && pattern[p] == kAnyRun) {
        ++p;
    }
    return p == patternEnd;
}

}  // namespace

WildcardPattern::WildcardPattern(const QString& pattern)
    : m_matchesEverything(pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) {
    for (const char32_t c : foldedCodePoints(pattern)) {
        if (c != kAnyRun || m_pattern.empty() || m_pattern.back() != kAnyRun) {
            m_pattern.push_back(c);
        }
    }
    m_optionalExtension = pattern.endsWith(QLatin1String(".*"));
}

bool WildcardPattern::matches(const QString& name) const {
    if (m_matchesEverything) {
        return true;
    }
    const std::vector<char32_t> folded = foldedCodePoints(name);
    if (globMatches(m_pattern, m_pattern.size(), folded)) {
        return true;
    }
    // "photo.*" also matches "photo": the pattern without its last two characters.
    return m_optionalExtension && globMatches(m_pattern, m_pattern.size() - 2, folded);
}

bool WildcardPattern::HasWildcards(const QString& text) {
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

}  // namespace lorvane
