#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>

#include <algorithm>
#include <cstddef>

namespace lorvane {

// Bounds-checked reads of a file's bytes (its first ones, for the sniffs): a header cut short
// reads as zeros, never past the buffer. A view: the bytes must outlive it.
class HeaderBytes {
public:
    explicit HeaderBytes(QByteArrayView data) : m_data(data) {}

    qsizetype size() const { return m_data.size(); }
    bool has(qsizetype pos, qsizetype count) const {
        return pos >= 0 && count >= 0 && pos <= m_data.size() - count;
    }
    quint8 u8(qsizetype pos) const { return has(pos, 1) ? static_cast<quint8>(m_data[pos]) : 0; }
    quint16 le16(qsizetype pos) const { return quint16(u8(pos) | (u8(pos + 1) << 8)); }
    quint16 be16(qsizetype pos) const { return quint16((u8(pos) << 8) | u8(pos + 1)); }
    quint32 le32(qsizetype pos) const {
        return quint32(le16(pos)) | (quint32(le16(pos + 2)) << 16);
    }
    quint32 be32(qsizetype pos) const { return (quint32(be16(pos)) << 16) | be16(pos + 2); }
    // Takes the literal's full length, so signatures holding NUL bytes ("II*\0") compare whole.
    template <std::size_t N>
    bool startsWith(qsizetype pos, const char (&text)[N]) const {
        const qsizetype length = qsizetype(N - 1);
        return has(pos, length) && m_data.sliced(pos, length) == QByteArrayView(text, length);
    }
    QByteArrayView data() const { return m_data; }
    // The bytes from pos on; check has() first.
    const uchar* at(qsizetype pos) const {
        return reinterpret_cast<const uchar*>(m_data.data()) + pos;
    }

private:
    QByteArrayView m_data;
};

// A declared size; sizes beyond what QSize holds are clamped, so that they still read as too
// large. Invalid when a side is 0.
inline QSize DeclaredSize(quint32 width, quint32 height) {
    constexpr quint32 kMax = 1u << 30;
    if (width == 0 || height == 0) {
        return {};
    }
    return QSize(int(std::min(width, kMax)), int(std::min(height, kMax)));
}

}  // namespace lorvane
