/*
 * Redirects the (default) value of each extension key under HKEY_CLASSES_ROOT to the freedesktop
 * MIME-apps defaults, and passes every other registry call straight to the wrapped Registry. Reads
 * go through extensionOf, then readUserDefaults, then defaultApplication. defaultApplication walks
 * the mimeapps.list files and maps our own desktop id back to the ProgID the wrapped registry
 * stores. Writes and deletes of that value go through writeDefault: it takes the lock from
 * lockUserFiles, rereads the user's file, may install the desktop entry and a MIME package, and
 * replaces mimeapps.list atomically. The wrapped registry is written only after that desktop side
 * has succeeded.
 */
#include "platform/XdgAssociationRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSaveFile>
#include <utility>

#include "platform/FileLock.h"
#include "platform/MimeAppsList.h"
#include "platform/RegularFile.h"

namespace lorvane {

namespace {

// Appended to a ProgID to reach the key whose (default) value is its open command. setValue also
// matches keys ending in it, ignoring case, to refresh the desktop entry.
const QLatin1StringView kOpenCommand{"\\shell\\open\\command"};
// The file argument a registered command ends with. programOfCommand strips it, so "/opt/p/viewer
// %1" gives "/opt/p/viewer".
const QLatin1StringView kCommandArgument{" %1"};

// Whatever ReadRegularFile fails to return reads as an empty array, so callers treat a missing
// file like an empty one.
QByteArray readFile(const QString& path) {
    return ReadRegularFile(path).value_or(QByteArray());
}

// Creates the parent folders first, then writes through QSaveFile, so readers see either the old
// file or the whole new one. A failed write makes commit return false and leaves the old file in
// place.
bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

// One argument of a desktop entry's Exec key: quoted, with the characters that stay special
// inside quotes escaped, "%" doubled so it is no field code, and then every backslash doubled
// again because the whole key is a string value of the entry file.
QString execArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
    }
    quoted += QLatin1Char('"');
    // Applied after quoting, so the escaping backslashes are doubled as well. a"b%c becomes
    // "a\"b%%c" and is then written to the file as "a\\"b%%c".
    return quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

// The program of a registered command: the text before its file argument. The command names the
// program without quotes (on Windows its short path has no blanks), but one written with quotes
// by hand is understood too.
QString programOfCommand(QString command) {
    if (command.endsWith(kCommandArgument))
        command.chop(kCommandArgument.size());
    // Only one pair of outer quotes is removed, and only when both are there: "\"/a b/p\"" gives
    // /a b/p, while "\"/a b/p" stays as it is.
    if (command.size() >= 2 && command.startsWith(QLatin1Char('"')) &&
        command.endsWith(QLatin1Char('"')))
        command = command.mid(1, command.size() - 2);
    return command;
}

// The desktop ids of a default as the registry holds it: one id, or the user's list joined by
// ";". Anything else (the empty text, a ProgID, text that would not read back from the file) is
// no application, and writing it removes the user's default.
QStringList desktopIdsIn(const QString& text) {
    // Empty parts are skipped, so "a.desktop;;b.desktop;" gives two ids. A single bad id empties
    // the whole list: "a.desktop;MyProg" gives {} rather than {a.desktop}.
    const QStringList ids = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        if (!id.endsWith(QLatin1String(".desktop")) || !MimeAppsList::isEntryName(id))
            return {};
    }
    return ids;
}

QStringList mimeTypesOfEntry(const QByteArray& entry) {
    // Only the first line starting with MimeType= counts, and mid(9) skips the key. The trailing
    // ";" an entry ends with is dropped by SkipEmptyParts. An entry without such a line lists no
    // types.
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("MimeType="))
            return QString::fromUtf8(line.mid(9).trimmed())
                .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

}  // namespace

// inner is held by reference, so the wrapped registry must outlive this object.
XdgAssociationRegistry::XdgAssociationRegistry(Registry& inner, XdgLocations locations,
                                               QString applicationIcon, QStringList openedMimeTypes)
    : m_inner(inner),
      m_locations(std::move(locations)),
      m_applicationIcon(std::move(applicationIcon)),
      m_openedMimeTypes(std::move(openedMimeTypes)) {}

QString XdgAssociationRegistry::ownMimeType(const QString& extension) {
    // The name is lower-cased and loses its leading dot: ".PNG" gives image/x-lorvane-png.
    QString name = extension.toLower();
    if (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return QStringLiteral("image/x-lorvane-") + name;
}

QString XdgAssociationRegistry::mimeTypeOf(const QString& extension) const {
    const QMimeDatabase database;
    // Matching is by extension alone on the made-up name "x" + extension, so ".jpg" asks about
    // "x.jpg" and no file is read. The database's default type stands for "unknown", so the
    // program's own type is used in that case.
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("x") + extension, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault())
        return type.name();
    return ownMimeType(extension);
}

std::optional<QString> XdgAssociationRegistry::extensionOf(RegRoot root, const QString& path) {
    // Only a key directly under HKEY_CLASSES_ROOT whose name starts with a dot counts. ".png" and
    // ".png\\" qualify; ".png\\shell" and "." do not. Those give nullopt and go to the wrapped
    // registry untouched.
    if (root != RegRoot::ClassesRoot)
        return std::nullopt;
    QString name = path;
    if (name.endsWith(QLatin1Char('\\')))
        name.chop(1);
    if (name.size() < 2 || !name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('\\')))
        return std::nullopt;
    return name;
}

XdgAssociationRegistry::UserDefaults XdgAssociationRegistry::readUserDefaults() const {
    const QString path = m_locations.userMimeApps();
    const QFileInfo info(path);
    // A missing file is readable and empty (the struct's defaults), so an association can create
    // it. An existing file that cannot be read makes every extension key fail.
    if (!info.exists())
        return {};
    const std::optional<QByteArray> bytes = ReadRegularFile(path);
    if (!bytes)
        return {false, {}};
    return {true, *bytes};
}

bool XdgAssociationRegistry::userDefaultsWritable() const {
    const QFileInfo info(m_locations.userMimeApps());
    // Like the hive file: a file without any write permission bit is read-only even for root.
    constexpr QFile::Permissions anyWrite =
        QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // An existing file must be a regular, writable file with at least one write bit set. Otherwise
    // the configuration folder must be writable or not exist yet, since writeFileAtomically
    // creates it.
    if (info.exists())
        return info.isFile() && info.isWritable() && (info.permissions() & anyWrite);
    const QFileInfo folder(m_locations.configHome);
    return !folder.exists() || (folder.isDir() && folder.isWritable());
}

bool XdgAssociationRegistry::isInstalled(const QString& desktopId) const {
    // The user's data folder is searched first, then the system ones. An id counts as installed
    // when applications/<id> is a file in any of them.
    QStringList dataDirs{m_locations.dataHome};
    dataDirs += m_locations.dataDirs;
    for (const QString& dir : std::as_const(dataDirs)) {
        if (QFileInfo(dir + QStringLiteral("/applications/") + desktopId).isFile())
            return true;
    }
    return false;
}

QString XdgAssociationRegistry::defaultApplication(const QString& mimeType,
                                                   const UserDefaults& user) const {
    const QString general = QStringLiteral("mimeapps.list");
    // Within each folder the desktop-specific files come before the general one: desktops {A, B}
    // gives A-mimeapps.list, B-mimeapps.list, then mimeapps.list.
    auto filesOf = [&](const QString& dir) {
        QStringList files;
        for (const QString& desktop : m_locations.desktops)
            files.append(dir + QLatin1Char('/') + desktop + QLatin1Char('-') + general);
        files.append(dir + QLatin1Char('/') + general);
        return files;
    };
    // Folder order: the user's configuration, the system configuration folders, the user's
    // applications folder, then each system data folder's applications.
    QStringList files = filesOf(m_locations.configHome);
    for (const QString& dir : m_locations.configDirs)
        files += filesOf(dir);
    files += filesOf(m_locations.userApplications());
    for (const QString& dir : m_locations.dataDirs)
        files += filesOf(dir + QStringLiteral("/applications"));

    for (const QString& file : std::as_const(files)) {
        // The user's file is taken from the bytes the caller already read rather than read again,
        // so one call judges a single version of it.
        const bool userFile = file == m_locations.userMimeApps();
        const QStringList ids =
            MimeAppsList::defaultsFor(userFile ? user.text : readFile(file), mimeType);
        for (const QString& id : ids) {
            if (isInstalled(id))
                return id == desktopId() || !userFile ? id : ids.join(QLatin1Char(';'));
        }
        // The user's own choice is what a de-association gives back, installed or not (the
        // program may be installed again later), so it reads whole.
        if (userFile && !ids.isEmpty())
            return ids.join(QLatin1Char(';'));
    }
    return QString();
}

QString XdgAssociationRegistry::storedDefault(const QString& extension) const {
    // Empty when the wrapped registry has no such key.
    const RegOpenResult opened = m_inner.openKey(RegRoot::ClassesRoot, extension, RegAccess::Read);
    return opened.ok() ? m_inner.queryValue(opened.key, QString()).text() : QString();
}

std::optional<QString> XdgAssociationRegistry::registeredCommand(const QString& progId) const {
    // An empty text, or text naming another extension, is no ProgID. For "MyApp.Image" the command
    // is read from MyApp.Image\\shell\\open\\command.
    if (progId.isEmpty() || progId.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const RegOpenResult opened =
        m_inner.openKey(RegRoot::ClassesRoot, progId + kOpenCommand, RegAccess::Read);
    if (!opened.ok())
        return std::nullopt;
    const RegValue command = m_inner.queryValue(opened.key, QString());
    if (!command.ok())
        return std::nullopt;
    return command.text();
}

RegOpenResult XdgAssociationRegistry::openKey(RegRoot root, const QString& path,
                                              RegAccess access) const {
    const std::optional<QString> extension = extensionOf(root, path);
    if (!extension)
        return m_inner.openKey(root, path, access);
    // The checks run before the wrapped registry is touched. Unreadable defaults fail every open,
    // and write access fails when mimeapps.list cannot be written.
    const UserDefaults user = readUserDefaults();
    if (!user.readable)
        return {RegError::RegistryIoFailed, {}};
    if (access == RegAccess::AllAccess && !userDefaultsWritable())
        return {RegError::AccessDenied, {}};
    RegOpenResult opened = m_inner.openKey(root, path, access);
    // The desktop may know an opener for a type the program never touched.
    if (opened.error == RegError::FileNotFound && access == RegAccess::Read &&
        !defaultApplication(mimeTypeOf(*extension), user).isEmpty())
        return {RegError::Success, RegKey{root, path, RegAccess::Read}};
    return opened;
}

RegOpenResult XdgAssociationRegistry::createKey(RegRoot root, const QString& path) {
    // Creating an extension key needs the same rights as writing its default, which a later
    // setValue would do.
    if (extensionOf(root, path) && (!readUserDefaults().readable || !userDefaultsWritable()))
        return {RegError::AccessDenied, {}};
    return m_inner.createKey(root, path);
}

RegValue XdgAssociationRegistry::queryValue(const RegKey& key, const QString& name) const {
    const std::optional<QString> extension = extensionOf(key.root, key.path);
    // Named values are the wrapped registry's; only the unnamed value comes from the desktop.
    if (!extension || !name.isEmpty())
        return m_inner.queryValue(key, name);
    const UserDefaults user = readUserDefaults();
    if (!user.readable)
        return {RegError::RegistryIoFailed, RegType::None, {}};
    const QString application = defaultApplication(mimeTypeOf(*extension), user);
    QString text = application;
    // When our entry is the default, the value reads as the stored ProgID, but only while that
    // ProgID still has an open command; otherwise it reads as empty.
    if (application == desktopId()) {
        const QString stored = storedDefault(*extension);
        text = registeredCommand(stored) ? stored : QString();
    }
    // Empty on both sides reads as missing. An empty desktop default with a value present in the
    // wrapped registry reads as an empty string.
    if (text.isEmpty() && !m_inner.queryValue(key, name).ok())
        return {RegError::FileNotFound, RegType::None, {}};
    return {RegError::Success, RegType::Sz, regStringData(text)};
}

long XdgAssociationRegistry::setValue(const RegKey& key, const QString& name, RegType type,
                                      const QByteArray& data) {
    const std::optional<QString> extension = extensionOf(key.root, key.path);
    if (extension && name.isEmpty()) {
        if (key.access != RegAccess::AllAccess)
            return RegError::AccessDenied;
        const bool isText = type == RegType::Sz || type == RegType::ExpandSz;
        // A value that is not text is treated as empty text, which removes the user's default,
        // while the wrapped registry still stores the raw data.
        const long error = writeDefault(*extension, isText ? regStringText(data) : QString());
        if (error != RegError::Success)
            return error;
    }
    const long error = m_inner.setValue(key, name, type, data);
    // After the wrapped registry has stored an open command, the desktop entry is rewritten to run
    // it. The result of that refresh is not reported; the stored command's error code is returned.
    if (error == RegError::Success && name.isEmpty() && key.root == RegRoot::ClassesRoot &&
        key.path.endsWith(kOpenCommand, Qt::CaseInsensitive) &&
        (type == RegType::Sz || type == RegType::ExpandSz))
        refreshDesktopEntry(regStringText(data));
    return error;
}

void XdgAssociationRegistry::refreshDesktopEntry(const QString& command) {
    // The program registers its command at every start; when it has moved (a new build, an
    // installation) the desktop entry that already opens its types must follow, or opening a
    // picture from the file manager would start a program that is no longer there. Best
    // effort: the command itself is stored either way.
    const std::unique_ptr<ExclusiveFileLock> lock = lockUserFiles();
    const QString path = m_locations.userApplications() + QLatin1Char('/') + desktopId();
    // Only an entry that already exists is rewritten. Without the lock or the entry, nothing
    // happens. The empty MIME type keeps the listed types as they are.
    if (lock && QFileInfo(path).isFile())
        installDesktopEntry(command, QString());
}

std::unique_ptr<ExclusiveFileLock> XdgAssociationRegistry::lockUserFiles() const {
    // The folder is created first because the lock file lives in it.
    const QString folder = m_locations.configHome + QStringLiteral("/lorvane");
    if (!QDir().mkpath(folder))
        return nullptr;
    auto lock = std::make_unique<ExclusiveFileLock>(folder + QStringLiteral("/mimeapps.lock"));
    // A lock that could not be taken is dropped, so callers get null and treat that as failure.
    return lock->isLocked() ? std::move(lock) : nullptr;
}

long XdgAssociationRegistry::deleteValue(const RegKey& key, const QString& name) {
    const std::optional<QString> extension = extensionOf(key.root, key.path);
    if (extension && name.isEmpty()) {
        if (key.access != RegAccess::AllAccess)
            return RegError::AccessDenied;
        // The user's default for the type is removed before the wrapped value goes.
        const long error = writeDefault(*extension, QString());
        if (error != RegError::Success)
            return error;
    }
    return m_inner.deleteValue(key, name);
}

long XdgAssociationRegistry::deleteKey(const RegKey& parent, const QString& subKey) {
    // The full path is built to test whether the deleted key is an extension key. With an empty
    // parent path the subKey stands alone, as in ".png" directly under the root.
    const QString path = parent.path.isEmpty() ? subKey : parent.path + QLatin1Char('\\') + subKey;
    const std::optional<QString> extension = extensionOf(parent.root, path);
    if (extension && parent.access == RegAccess::AllAccess) {
        const long error = writeDefault(*extension, QString());
        if (error != RegError::Success)
            return error;
    }
    return m_inner.deleteKey(parent, subKey);
}

RegSubKeys XdgAssociationRegistry::subKeyNames(const RegKey& key) const {
    return m_inner.subKeyNames(key);
}

long XdgAssociationRegistry::writeDefault(const QString& extension, const QString& text) {
    // These checks are a quick refusal before locking. The file is read again under the lock so
    // the edit starts from its current contents.
    if (!readUserDefaults().readable)
        return RegError::RegistryIoFailed;
    if (!userDefaultsWritable())
        return RegError::AccessDenied;
    // Read, changed and written back as one step: another copy of the program (another session of
    // the same user) may be associating at the same time.
    const std::unique_ptr<ExclusiveFileLock> lock = lockUserFiles();
    if (!lock)
        return RegError::RegistryIoFailed;
    const UserDefaults user = readUserDefaults();
    if (!user.readable)
        return RegError::RegistryIoFailed;
    const QString mimeType = mimeTypeOf(extension);
    // A MIME type that MimeAppsList would not accept as an entry name is refused.
    if (!MimeAppsList::isEntryName(mimeType))
        return RegError::InvalidParameter;

    QStringList applications;
    // Text naming a registered ProgID makes our entry the default. For an extension no installed
    // type knows, its own type first goes into the MIME package so the desktop can match the
    // files.
    const std::optional<QString> command = registeredCommand(text);
    if (command) {
        if (mimeType == ownMimeType(extension) && !installMimeType(extension))
            return RegError::RegistryIoFailed;
        if (!installDesktopEntry(*command, mimeType))
            return RegError::RegistryIoFailed;
        applications = QStringList{desktopId()};
    } else {
        // Otherwise the text is desktop ids to restore. Anything else gives an empty list, which
        // removes the default.
        applications = desktopIdsIn(text);
    }

    const QByteArray changed = MimeAppsList::withDefaults(user.text, mimeType, applications);
    // An unchanged text skips the write, so the file is not replaced for nothing.
    if (changed == user.text)
        return RegError::Success;
    return writeFileAtomically(m_locations.userMimeApps(), changed) ? RegError::Success
                                                                    : RegError::RegistryIoFailed;
}

bool XdgAssociationRegistry::installDesktopEntry(const QString& command, const QString& mimeType) {
    // A command without its program cannot open anything; the type keeps its opener.
    const QString program = programOfCommand(command);
    if (program.trimmed().isEmpty())
        return false;
    const QString path = m_locations.userApplications() + QLatin1Char('/') + desktopId();
    // The associated types in the order they were taken, then the ones only opened.
    QStringList mimeTypes;
    // Types in the current entry that are not opened-only keep their order, and the opened ones
    // end up last. Example: the entry lists a;o, opened is {o,p}, the new type is b: the result is
    // a;b;o;p.
    for (const QString& listed : mimeTypesOfEntry(readFile(path))) {
        if (!m_openedMimeTypes.contains(listed))
            mimeTypes.append(listed);
    }
    if (!mimeType.isEmpty() && !mimeTypes.contains(mimeType))
        mimeTypes.append(mimeType);
    for (const QString& opened : m_openedMimeTypes) {
        if (!mimeTypes.contains(opened))
            mimeTypes.append(opened);
    }

    QString entry = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Lorvane\n"
        "GenericName=Image Viewer\n"
        "Comment=Browse and view pictures\n");
    // The program is quoted and escaped by execArgument; %f passes one local file.
    entry += QStringLiteral("Exec=") + execArgument(program) + QStringLiteral(" %f\n");
    if (!m_applicationIcon.isEmpty())
        entry += QStringLiteral("Icon=") + m_applicationIcon + QLatin1Char('\n');
    entry += QStringLiteral(
        "Terminal=false\n"
        "Categories=Graphics;Viewer;\n");
    entry += QStringLiteral("MimeType=") + mimeTypes.join(QLatin1Char(';')) + QStringLiteral(";\n");
    const QByteArray bytes = entry.toUtf8();
    // The file is written only when its contents differ.
    return readFile(path) == bytes || writeFileAtomically(path, bytes);
}

bool XdgAssociationRegistry::installMimeType(const QString& extension) {
    const QString path = m_locations.userMimeFolder() + QStringLiteral("/packages/lorvane.xml");
    // The extensions already in the package are recovered from its glob patterns, so the package
    // is rewritten with all earlier ones plus the new one.
    static const QRegularExpression globPattern(QStringLiteral("<glob pattern=\"\\*\\.([^\"]+)\""));
    QStringList names;
    const QString existing = QString::fromUtf8(readFile(path));
    for (const QRegularExpressionMatch& match : globPattern.globalMatch(existing))
        names.append(match.captured(1));
    // This is the lower-cased extension without its dot.
    const QString name = ownMimeType(extension).mid(QStringLiteral("image/x-lorvane-").size());
    if (names.contains(name))
        return true;
    names.append(name);

    QString package = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    for (const QString& each : std::as_const(names)) {
        // Names are escaped for the XML. ".abc" gives type image/x-lorvane-abc, comment "ABC
        // image" and glob *.abc.
        const QString escaped = each.toHtmlEscaped();
        package += QStringLiteral("  <mime-type type=\"image/x-lorvane-") + escaped +
                   QStringLiteral("\">\n    <comment>") + escaped.toUpper() +
                   QStringLiteral(" image</comment>\n    <glob pattern=\"*.") + escaped +
                   QStringLiteral("\"/>\n  </mime-type>\n");
    }
    package += QStringLiteral("</mime-info>\n");
    return writeFileAtomically(path, package.toUtf8());
}

}  // namespace lorvane
