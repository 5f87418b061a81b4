/*
 * Converts between QString and registry string data, which is UTF-16 little-endian code units
 * ending in one NUL unit. regStringText reads such data back up to the first NUL unit, and
 * setString stores it through setValue with the caller's type.
 */
#include "platform/Registry.h"

#include <QtEndian>

namespace lorvane {

QString RegValue::text() const {
    return regStringText(data);
}

QByteArray regStringData(const QString& text) {
    QByteArray data((text.size() + 1) * 2, Qt::Uninitialized);
    qToLittleEndian<quint16>(text.utf16(), text.size(), data.data());
    data[data.size() - 2] = '\0';
    data[data.size() - 1] = '\0';
    return data;
}

QString regStringText(const QByteArray& data) {
    // An odd last byte belongs to no unit and is ignored.
    const qsizetype units = data.size() / 2;
    qsizetype length = 0;
    while (length < units && (data[2 * length] != 0 || data[2 * length + 1] != 0)) {
        ++length;
    }
    QString text(length, Qt::Uninitialized);
    qFromLittleEndian<quint16>(data.constData(), length, text.data());
    return text;
}

long Registry::setString(const RegKey& key, const QString& name, const QString& text,
                         RegType type) {
    return setValue(key, name, type, regStringData(text));
}

}  // namespace lorvane
