/*
 * Keeps a registry tree in memory and converts it to and from the .reg text format. The four roots
 * in m_roots each hold subkeys sorted by case-insensitive name and values in creation order.
 * splitKeyPath turns a path string into checked names, and findKey walks them down from a root.
 * Most public calls resolve their key through checkKey first; the value and subkey calls report a
 * missing key as KeyDeleted. toRegFile writes every key depth-first with its full path and reuses
 * each value's cached line. fromRegFile decodes the bytes, checks the header and replays each key
 * and value line through findOrCreateKey, removeTree and putValue, failing at the first line it
 * cannot read.
 */
#include "platform/RegistryHive.h"

#include <QStringDecoder>
#include <algorithm>

namespace lorvane {

namespace {

// Required as the first line, compared after trimming, and written first by toRegFile followed by
// a blank line.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");

// Names go into the text file between quotes or brackets on one line, so line breaks, NULs and
// lone surrogates (which UTF-8 cannot carry) would not survive a rewrite.
bool isRepresentableName(QStringView name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'\r' || c == u'\n' || c == u'\0') {
            return false;
        }
        // A high surrogate must be followed by a low one, and the pair is stepped over as one
        // character; a low surrogate met on its own fails.
        if (c.isHighSurrogate()) {
            if (i + 1 >= name.size() || !name[i + 1].isLowSurrogate()) {
                return false;
            }
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// The bounds of the Windows registry: key names of at most 255 characters, value names of at most
// 16383, keys nested at most 512 deep. A file past them was not written by a registry.
constexpr qsizetype kMaxKeyNameLength = 255;
constexpr qsizetype kMaxValueNameLength = 16383;
constexpr qsizetype kMaxKeyDepth = 512;

// Splits a path below a root into names: "Software\App\" gives {Software, App}, since one trailing
// backslash is dropped. An empty path gives an empty list, meaning the root itself. Each of these
// gives nullopt: a leading backslash, an empty name as in a\\b, more than 512 names, or a name
// over 255 characters or not representable.
std::optional<QStringList> splitKeyPath(const QString& path) {
    if (path.startsWith(u'\\')) {
        return std::nullopt;
    }
    QString trimmed = path;
    if (trimmed.endsWith(u'\\')) {
        trimmed.chop(1);
    }
    if (trimmed.isEmpty()) {
        return QStringList();
    }
    const QStringList names = trimmed.split(u'\\');
    if (names.size() > kMaxKeyDepth) {
        return std::nullopt;
    }
    for (const QString& name : names) {
        if (name.isEmpty() || name.size() > kMaxKeyNameLength || !isRepresentableName(name)) {
            return std::nullopt;
        }
    }
    return names;
}

// Treats the roots as four consecutive RegRoot values from ClassesRoot, in kRootNames order. The
// unsigned subtraction makes a value below ClassesRoot wrap to a large number, so the single check
// rejects both ends of the range.
std::optional<qsizetype> rootIndex(RegRoot root) {
    const quint32 index = quint32(root) - quint32(RegRoot::ClassesRoot);
    if (index >= 4) {
        return std::nullopt;
    }
    return qsizetype(index);
}

// Indexed the same way as m_roots, so the order must follow the RegRoot values.
const std::array<QString, 4> kRootNames = {
    QStringLiteral("HKEY_CLASSES_ROOT"),
    QStringLiteral("HKEY_CURRENT_USER"),
    QStringLiteral("HKEY_LOCAL_MACHINE"),
    QStringLiteral("HKEY_USERS"),
};

// Matches full root names in any case, so "hkey_users" is accepted; short forms such as HKCU are
// unknown.
std::optional<RegRoot> rootFromName(const QString& name) {
    for (size_t i = 0; i < kRootNames.size(); ++i) {
        if (name.compare(kRootNames[i], Qt::CaseInsensitive) == 0) {
            return RegRoot(quint32(RegRoot::ClassesRoot) + quint32(i));
        }
    }
    return std::nullopt;
}

// The one comparison used for key and value names: they match in any case but keep the spelling
// they were created with.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Returns the first item whose name matches, by linear scan, for subkey and value vectors alike;
// end() when none does.
template <typename Container>
auto findByName(Container& items, const QString& name) {
    return std::find_if(items.begin(), items.end(),
                        [&name](const auto& item) { return sameName(item.name, name); });
}

// The text form is written straight as UTF-8, piece by piece. Names and quotable strings hold no
// lone surrogates, so every piece is whole code points and the bytes are those of the whole text.
void appendQuoted(QByteArray& out, const QString& text) {
    // Bytes of multi-byte UTF-8 sequences are never ASCII, so comparing single bytes finds only
    // real backslashes and quotes.
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    qsizetype start = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\\' || utf8[i] == '"') {
            out.append(utf8.constData() + start, i - start);
            out += '\\';
            // start stays on the quote or backslash, so the next span copies it after the added
            // backslash: a"b becomes "a\"b".
            start = i;
        }
    }
    out.append(utf8.constData() + start, utf8.size() - start);
    out += '"';
}

// REG_SZ data that reads back identically from the quoted form: whole UTF-16 units, exactly one
// NUL at the end, no line breaks, no lone surrogates. Its text, when it is.
std::optional<QString> quotableText(const QByteArray& data) {
    // Odd sizes and data not ending in a two-byte NUL go to the hex form.
    if (data.size() < 2 || data.size() % 2 != 0 || data.at(data.size() - 1) != 0 ||
        data.at(data.size() - 2) != 0) {
        return std::nullopt;
    }
    QString text = regStringText(data);
    // The text must reach the final NUL. The 6 bytes of "ab" plus NUL give 2 units, equal to
    // 6/2-1. An embedded NUL stops regStringText early, so the lengths differ.
    if (text.size() != data.size() / 2 - 1 || !isRepresentableName(text)) {
        return std::nullopt;
    }
    return text;
}

// Lines of the hex form are wrapped as regedit wraps them, with "\" and a two-space indent, at
// a length counted in characters of the text. lineLength: the characters already on the line.
constexpr qsizetype kHexLineLimit = 77;

void appendHex(QByteArray& out, qsizetype lineLength, const QByteArray& data) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Room for up to three characters per byte, plus a four-byte wrap about every 24 bytes.
    out.reserve(out.size() + data.size() * 3 + data.size() / 24 * 4 + 2);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const bool last = i + 1 == data.size();
        // The last byte has no comma after it, so it takes two characters, not three.
        const qsizetype tokenLength = last ? 2 : 3;
        // Wraps before a token that would pass the limit, never before the first byte. A
        // continuation line then holds 25 bytes: 2 + 25 × 3 = 77 characters before its backslash.
        if (i > 0 && lineLength + tokenLength > kHexLineLimit) {
            out += "\\\n  ";
            lineLength = 2;
        }
        // High nibble first, in lower-case digits.
        out += kDigits[quint8(data[i]) >> 4];
        out += kDigits[quint8(data[i]) & 0xf];
        if (!last) {
            out += ',';
        }
        lineLength += tokenLength;
    }
    out += '\n';
}

// Writes one value line: @ for the unnamed value, otherwise the quoted name. Sz data that
// quotableText accepts is written as a quoted string, and four-byte Dword data as dword:xxxxxxxx.
// Everything else takes the hex form, including Sz or Dword data that would not read back
// identically.
void appendValue(QByteArray& out, const RegistryHive::Value& value) {
    const qsizetype nameStart = out.size();
    if (value.name.isEmpty()) {
        out += '@';
    } else {
        appendQuoted(out, value.name);
    }
    if (value.type == RegType::Sz) {
        if (const std::optional<QString> text = quotableText(value.data)) {
            out += '=';
            appendQuoted(out, *text);
            out += '\n';
            return;
        }
    }
    if (value.type == RegType::Dword && value.data.size() == 4) {
        // The four bytes are read as a little-endian number: 78 56 34 12 gives 0x12345678.
        const quint32 number =
            quint32(quint8(value.data[0])) | (quint32(quint8(value.data[1])) << 8) |
            (quint32(quint8(value.data[2])) << 16) | (quint32(quint8(value.data[3])) << 24);
        // Padded to eight lower-case hex digits: 1 becomes dword:00000001.
        out += QStringLiteral("=dword:%1\n").arg(number, 8, 16, QLatin1Char('0')).toLatin1();
        return;
    }
    // Binary is written as hex:, and other types with their number in unpadded hex, so type 7
    // gives hex(7): and type 16 gives hex(10):.
    const QByteArray prefix =
        value.type == RegType::Binary
            ? QByteArrayLiteral("=hex:")
            : QStringLiteral("=hex(%1):").arg(quint32(value.type), 0, 16).toLatin1();
    out += prefix;
    // The line so far in characters: the name as quoted text, then the ASCII prefix.
    const qsizetype nameLength =
        QString::fromUtf8(out.constData() + nameStart, out.size() - nameStart - prefix.size())
            .size();
    // Counting characters rather than UTF-8 bytes keeps a non-ASCII name from wrapping its data
    // earlier than a character count would.
    appendHex(out, nameLength + prefix.size(), value.data);
}

// Replaces a matching value in place, keeping its position and the name spelling it was created
// with, or else appends a new one. The cached line is cleared only when type or data change, so
// setting the same data again reuses it.
void putValue(std::vector<RegistryHive::Value>& values, const QString& name, RegType type,
              const QByteArray& data) {
    const auto it = findByName(values, name);
    if (it != values.end()) {
        if (it->type != type || it->data != data) {
            it->type = type;
            it->data = data;
            it->line.clear();
        }
    } else {
        values.push_back({name, type, data, {}});
    }
}

// The result of readQuoted, for names and string data alike.
struct QuotedText {
    QString text;
    qsizetype end = -1;  // just after the closing quote; -1 when there is none
};

// Only \\ and \" are escapes in the .reg format; any other backslash stands for itself, so a
// hand-written "C:\Pictures" still reads as meant.
QuotedText readQuoted(const QString& line, qsizetype start) {
    QuotedText result;
    qsizetype spanStart = start + 1;  // text not yet taken over, copied a span at a time
    for (qsizetype i = start + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\\' && i + 1 < line.size() && (line[i + 1] == u'\\' || line[i + 1] == u'"')) {
            result.text += QStringView(line).mid(spanStart, i - spanStart);
            spanStart = ++i;
        } else if (c == u'"') {
            result.text += QStringView(line).mid(spanStart, i - spanStart);
            result.end = i + 1;
            return result;
        }
    }
    // With no closing quote, the rest of the line is kept as text and end stays -1 for the caller
    // to reject.
    result.text += QStringView(line).mid(spanStart);
    return result;
}

// Reads comma-separated hex bytes of one or two digits, allowing spaces around each and one
// trailing comma. "01, ff," gives two bytes and an empty list gives empty data, while an empty
// token between commas fails.
std::optional<QByteArray> readHexBytes(const QString& list) {
    QByteArray bytes;
    QStringList tokens = list.split(u',');
    if (tokens.size() > 1 && tokens.last().trimmed().isEmpty()) {
        tokens.removeLast();
    }
    if (tokens.size() == 1 && tokens.first().trimmed().isEmpty()) {
        return bytes;
    }
    for (const QString& token : tokens) {
        const QString digits = token.trimmed();
        bool ok = false;
        const uint byte = digits.toUInt(&ok, 16);
        // toUInt would accept a leading + sign, so it is refused here; more than two digits would
        // exceed one byte.
        if (!ok || digits.isEmpty() || digits.size() > 2 || digits.startsWith(u'+')) {
            return std::nullopt;
        }
        bytes.append(char(byte));
    }
    return bytes;
}

// A byte-order mark selects UTF-16 little- or big-endian and is removed. A UTF-8 mark is removed
// too, and text without a mark is read as UTF-8. Any invalid sequence fails the decode instead of
// being replaced.
std::optional<QString> decodeText(const QByteArray& bytes) {
    QByteArray body = bytes;
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    if (body.startsWith("\xFF\xFE")) {
        encoding = QStringDecoder::Utf16LE;
        body.remove(0, 2);
    } else if (body.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
        body.remove(0, 2);
    } else if (body.startsWith("\xEF\xBB\xBF")) {
        body.remove(0, 3);
    }
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(body);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

// Walks the names down from the root with one case-insensitive match per level. An empty list
// gives the root itself, and any missing name gives nullptr.
const RegistryHive::Key* RegistryHive::findKey(RegRoot root, const QStringList& names) const {
    const auto index = rootIndex(root);
    if (!index) {
        return nullptr;
    }
    const Key* key = &m_roots[size_t(*index)];
    for (const QString& name : names) {
        const auto it = findByName(key->subKeys, name);
        if (it == key->subKeys.end()) {
            return nullptr;
        }
        key = &*it;
    }
    return key;
}

RegistryHive::Key* RegistryHive::findKey(RegRoot root, const QStringList& names) {
    // Reuses the const walk; casting the constness away is valid because this hive is not const
    // here.
    return const_cast<Key*>(std::as_const(*this).findKey(root, names));
}

// lower_bound finds the first key not ordered before the name, which is either the same name in
// any case or the place to insert, so subKeys stays sorted. Inserting can move sibling keys, so
// Key pointers taken earlier may no longer hold.
RegistryHive::Key* RegistryHive::findOrCreateKey(RegRoot root, const QStringList& names,
                                                 qsizetype* createdPathsLength) {
    const auto index = rootIndex(root);
    if (!index) {
        return nullptr;
    }
    Key* key = &m_roots[size_t(*index)];
    qsizetype pathLength = kRootNames[size_t(*index)].size();
    for (const QString& name : names) {
        // pathLength is the length of the full path as written. Creating {a, bc} under HKEY_USERS
        // adds 12 for HKEY_USERS\a, then 15 for HKEY_USERS\a\bc, 27 in all.
        pathLength += 1 + name.size();
        auto it = std::lower_bound(key->subKeys.begin(), key->subKeys.end(), name,
                                   [](const Key& k, const QString& n) {
                                       return k.name.compare(n, Qt::CaseInsensitive) < 0;
                                   });
        if (it == key->subKeys.end() || !sameName(it->name, name)) {
            it = key->subKeys.insert(it, Key{name, {}, {}});
            if (createdPathsLength) {
                *createdPathsLength += pathLength;
            }
        }
        key = &*it;
    }
    return key;
}

// Removes the named key with its whole subtree. A root, a missing parent or a missing key leaves
// the tree unchanged.
void RegistryHive::removeTree(RegRoot root, const QStringList& names) {
    if (names.isEmpty()) {
        return;
    }
    Key* parent = findKey(root, names.mid(0, names.size() - 1));
    if (parent) {
        const auto it = findByName(parent->subKeys, names.last());
        if (it != parent->subKeys.end()) {
            parent->subKeys.erase(it);
        }
    }
}

// An unknown root is reported before the path is looked at; an empty path names the root and so
// succeeds.
long RegistryHive::checkKey(RegRoot root, const QString& path) const {
    if (!rootIndex(root)) {
        return RegError::InvalidHandle;
    }
    const auto names = splitKeyPath(path);
    if (!names) {
        return RegError::BadPathname;
    }
    return findKey(root, *names) ? RegError::Success : RegError::FileNotFound;
}

// Once the root and path are valid this always succeeds; keys already there are left as they are.
long RegistryHive::createKey(RegRoot root, const QString& path) {
    if (!rootIndex(root)) {
        return RegError::InvalidHandle;
    }
    const auto names = splitKeyPath(path);
    if (!names) {
        return RegError::BadPathname;
    }
    findOrCreateKey(root, *names);
    return RegError::Success;
}

long RegistryHive::deleteKey(RegRoot root, const QString& path) {
    const long error = checkKey(root, path);
    if (error != RegError::Success) {
        return error;
    }
    const QStringList names = *splitKeyPath(path);
    // Runs after checkKey, so a missing key still reports FileNotFound. The key's values do not
    // stop the delete.
    if (names.isEmpty() || !findKey(root, names)->subKeys.empty()) {
        return RegError::AccessDenied;
    }
    removeTree(root, names);
    return RegError::Success;
}

RegSubKeys RegistryHive::subKeyNames(RegRoot root, const QString& path) const {
    RegSubKeys result;
    result.error = checkKey(root, path);
    if (result.error == RegError::Success) {
        // Names come out in the stored case-insensitive order, each with its created spelling.
        for (const Key& sub : findKey(root, *splitKeyPath(path))->subKeys) {
            result.names.append(sub.name);
        }
    } else if (result.error == RegError::FileNotFound) {
        result.error = RegError::KeyDeleted;
    }
    return result;
}

RegValue RegistryHive::queryValue(RegRoot root, const QString& path, const QString& name) const {
    RegValue result;
    result.error = checkKey(root, path);
    if (result.error == RegError::FileNotFound) {
        result.error = RegError::KeyDeleted;
    }
    if (result.error != RegError::Success) {
        return result;
    }
    const Key* key = findKey(root, *splitKeyPath(path));
    const auto it = findByName(key->values, name);
    // The key exists but has no such value: FileNotFound, kept apart from KeyDeleted. An empty
    // name is the unnamed value, written as @.
    if (it == key->values.end()) {
        result.error = RegError::FileNotFound;
        return result;
    }
    result.type = it->type;
    result.data = it->data;
    return result;
}

long RegistryHive::setValue(RegRoot root, const QString& path, const QString& name, RegType type,
                            const QByteArray& data) {
    const long error = checkKey(root, path);
    if (error != RegError::Success) {
        return error == RegError::FileNotFound ? RegError::KeyDeleted : error;
    }
    // The name is checked only after the key, so a bad key is reported first; an empty name sets
    // the unnamed value.
    if (name.size() > kMaxValueNameLength || !isRepresentableName(name)) {
        return RegError::InvalidParameter;
    }
    putValue(findKey(root, *splitKeyPath(path))->values, name, type, data);
    return RegError::Success;
}

long RegistryHive::deleteValue(RegRoot root, const QString& path, const QString& name) {
    const long error = checkKey(root, path);
    if (error != RegError::Success) {
        return error == RegError::FileNotFound ? RegError::KeyDeleted : error;
    }
    auto& values = findKey(root, *splitKeyPath(path))->values;
    // No name check here: a name that could not have been set is simply not found.
    const auto it = findByName(values, name);
    if (it == values.end()) {
        return RegError::FileNotFound;
    }
    values.erase(it);
    return RegError::Success;
}

// With writeHeader, writes "[path]", the values and a blank line. Each subkey always gets its own
// block, its path extended by a backslash and its UTF-8 name, depth first.
void RegistryHive::writeKey(QByteArray& out, const QByteArray& path, const Key& key,
                            bool writeHeader) {
    if (writeHeader) {
        out += '[';
        out += path;
        out += "]\n";
        for (const Value& value : key.values) {
            if (value.line.isEmpty()) {
                // Fills the value's cached line on first use; putValue clears it when the value
                // changes.
                appendValue(value.line, value);
            }
            out += value.line;
        }
        out += '\n';
    }
    for (const Key& sub : key.subKeys) {
        writeKey(out, path + '\\' + sub.name.toUtf8(), sub, true);
    }
}

// Output starts with the header and a blank line, then the roots in kRootNames order.
QByteArray RegistryHive::toRegFile() const {
    QByteArray out = kHeader.toUtf8() + "\n\n";
    for (size_t i = 0; i < m_roots.size(); ++i) {
        // A root is named only when it holds values itself; its subkeys name it anyway.
        writeKey(out, kRootNames[i].toUtf8(), m_roots[i], !m_roots[i].values.empty());
    }
    return out;
}

RegistryHiveParse RegistryHive::fromRegFile(const QByteArray& bytes) {
    RegistryHiveParse result;
    // Reports lines counted from 1 and drops any hive built so far.
    const auto fail = [&result](qsizetype lineIndex, const QString& reason) {
        result.hive.reset();
        result.error = QStringLiteral("line %1: %2").arg(lineIndex + 1).arg(reason);
        return result;
    };

    if (bytes.size() > kMaxFileSize) {
        return fail(0, QStringLiteral("larger than %1 MiB").arg(kMaxFileSize >> 20));
    }
    const auto text = decodeText(bytes);
    if (!text) {
        return fail(0, QStringLiteral("not UTF-8 or UTF-16 text"));
    }
    RegistryHive hive;
    // Whitespace alone gives an empty hive, with no header needed.
    if (text->trimmed().isEmpty()) {
        result.hive = hive;
        return result;
    }
    // Splitting at \n and dropping one \r per line reads both LF and CRLF files.
    QStringList lines = text->split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    // Only the first line must be the header; the others are trimmed one by one below.
    if (lines.first().trimmed() != kHeader) {
        return fail(0, QStringLiteral("the first line is not \"%1\"").arg(kHeader));
    }

    // Every key is written with its whole path, so a file naming one deep key would be written
    // back as every key on the way; such a file is refused rather than blown up on the next write.
    const qsizetype maxWrittenPaths = 4 * bytes.size() + (1 << 20);
    // A 1 KiB file may create paths totalling 4 × 1024 + 1048576 = 1052672 characters.
    qsizetype writtenPaths = 0;
    Key* current = nullptr;
    bool inDeletedKey = false;  // values after a [-key] line are ignored, as regedit does
    // Starts after the header; blank lines and lines starting with ; are skipped.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u';')) {
            continue;
        }

        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                return fail(i, QStringLiteral("a key line without its closing bracket"));
            }
            // inner is the text between the brackets, and a leading - marks a deletion:
            // [-HKEY_CURRENT_USER\Software] removes that key and its subtree.
            QString inner = line.mid(1, line.size() - 2);
            const bool deletion = inner.startsWith(u'-');
            if (deletion) {
                inner.remove(0, 1);
            }
            const qsizetype separator = inner.indexOf(u'\\');
            // The root name runs to the first backslash: [HKEY_CURRENT_USER\Software\App] gives
            // the HKEY_CURRENT_USER root and names {Software, App}.
            const auto root = rootFromName(separator < 0 ? inner : inner.left(separator));
            if (!root) {
                return fail(i, QStringLiteral("an unknown root key"));
            }
            const auto names = splitKeyPath(separator < 0 ? QString() : inner.mid(separator + 1));
            if (!names) {
                return fail(i, QStringLiteral("a key path with an empty or invalid name"));
            }
            if (deletion) {
                if (names->isEmpty()) {
                    return fail(i, QStringLiteral("a root key cannot be deleted"));
                }
                hive.removeTree(*root, *names);
                // Cleared because the erase may have removed or moved the key current pointed to.
                current = nullptr;
                inDeletedKey = true;
            } else {
                // Creates every missing key on the path and counts the length of each new full
                // path.
                current = hive.findOrCreateKey(*root, *names, &writtenPaths);
                inDeletedKey = false;
                if (writtenPaths > maxWrittenPaths) {
                    return fail(i, QStringLiteral("keys nested far deeper than the file is long"));
                }
            }
            continue;
        }

        if (!line.startsWith(u'"') && !line.startsWith(u'@')) {
            return fail(i, QStringLiteral("a line that is neither a key nor a value"));
        }
        // Values after a deletion line are checked for their form but not kept.
        if (!current && !inDeletedKey) {
            return fail(i, QStringLiteral("a value before the first key"));
        }
        QString name;
        // For @, the unnamed value, the text after the @ starts at 1.
        qsizetype pos = 1;
        if (line.startsWith(u'"')) {
            const QuotedText quotedName = readQuoted(line, 0);
            if (quotedName.end < 0) {
                return fail(i, QStringLiteral("a value name without its closing quote"));
            }
            name = quotedName.text;
            pos = quotedName.end;
        }
        // Spaces are allowed between the name and =.
        while (pos < line.size() && line[pos].isSpace()) {
            ++pos;
        }
        if (pos >= line.size() || line[pos] != u'=') {
            return fail(i, QStringLiteral("a value name not followed by \"=\""));
        }
        QString data = line.mid(pos + 1).trimmed();

        // A "-" as data deletes the named value from the current key; a missing value is no error.
        if (data == QStringLiteral("-")) {
            if (current) {
                const auto it = findByName(current->values, name);
                if (it != current->values.end()) {
                    current->values.erase(it);
                }
            }
            continue;
        }

        RegType type = RegType::Sz;
        QByteArray valueData;
        if (data.startsWith(u'"')) {
            const QuotedText quotedData = readQuoted(data, 0);
            // The closing quote must end the data, so text after it fails: "a" x is refused.
            if (quotedData.end != data.size()) {
                return fail(i, QStringLiteral("a string value without its closing quote"));
            }
            valueData = regStringData(quotedData.text);
        } else if (data.startsWith(QStringLiteral("dword:"), Qt::CaseInsensitive)) {
            // Takes one to eight hex digits and stores them as four little-endian bytes: dword:1
            // gives 01 00 00 00.
            const QString digits = data.mid(6);
            bool ok = false;
            const quint32 number = digits.toUInt(&ok, 16);
            if (!ok || digits.isEmpty() || digits.size() > 8 || digits.startsWith(u'+')) {
                return fail(i, QStringLiteral("a dword value that is not 8 hex digits"));
            }
            type = RegType::Dword;
            for (int shift = 0; shift < 32; shift += 8) {
                valueData.append(char((number >> shift) & 0xff));
            }
        } else if (data.startsWith(QStringLiteral("hex"), Qt::CaseInsensitive)) {
            qsizetype listStart = -1;
            // hex: means Binary. hex(n): gives the type whose number n is written in hex, so
            // hex(7):01,02 is type 7 with two bytes.
            if (data.size() > 3 && data[3] == u':') {
                type = RegType::Binary;
                listStart = 4;
            } else if (data.size() > 3 && data[3] == u'(') {
                const qsizetype close = data.indexOf(u')');
                bool ok = false;
                const QString number = data.mid(4, close - 4);
                const quint32 typeNumber = number.toUInt(&ok, 16);
                if (close < 0 || !ok || number.startsWith(u'+') || close + 1 >= data.size() ||
                    data[close + 1] != u':') {
                    return fail(i, QStringLiteral("a hex value with a bad type"));
                }
                type = RegType(typeNumber);
                listStart = close + 2;
            } else {
                return fail(i, QStringLiteral("a hex value with a bad type"));
            }
            QString list = data.mid(listStart);
            // A trailing backslash continues the list on the next raw line, trimmed: "01,02,\"
            // then "  03" reads as 01,02,03. i moves on, so later errors name the last line read.
            while (list.endsWith(u'\\')) {
                list.chop(1);
                if (++i >= lines.size()) {
                    return fail(i - 1, QStringLiteral("a continued line at the end of the file"));
                }
                list += lines[i].trimmed();
            }
            const auto hexBytes = readHexBytes(list);
            if (!hexBytes) {
                return fail(i, QStringLiteral("a hex value with a bad byte"));
            }
            valueData = *hexBytes;
        } else {
            return fail(i, QStringLiteral("a value of an unknown form"));
        }

        // Name limits are checked only for kept values, and only after their data has been read.
        if (current) {
            if (name.size() > kMaxValueNameLength || !isRepresentableName(name)) {
                return fail(i, QStringLiteral("a value name that cannot be kept"));
            }
            putValue(current->values, name, type, valueData);
        }
    }
    result.hive = hive;
    return result;
}

}  // namespace lorvane
