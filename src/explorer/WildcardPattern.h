#pragma once

#include <QString>

#include <vector>

namespace lorvane {

// A file-name pattern with the directory-search meaning of "*" (any run of characters) and "?"
// (one character), matched without regard to letter case. Every other character is literal,
// brackets included. A pattern ending in ".*" also matches the name without any dot, so "*.*"
// matches every name and "photo.*" matches "photo"; QDir's name filters would need a dot there.
//
// Matching takes at most (pattern length x name length) steps whatever the pattern: it comes
// from the command line, and a regular expression would try a run of stars in exponentially many
// ways.
class WildcardPattern {
public:
    explicit WildcardPattern(const QString& pattern);

    bool matches(const QString& name) const;

    // True when the pattern matches every name, so a caller can skip matching altogether.
    bool matchesEverything() const { return m_matchesEverything; }

    static bool HasWildcards(const QString& text);

private:
    // Case-folded code points; a run of stars is kept as one.
    std::vector<char32_t> m_pattern;
    bool m_optionalExtension = false;  // the pattern ended in ".*", which is not in m_pattern
    bool m_matchesEverything = false;
};

}  // namespace lorvane
