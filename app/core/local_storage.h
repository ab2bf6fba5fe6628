#pragma once
#include <QString>
#include <optional>

class QFileDevice;

/// One folder of key-named text files. Writes are whole and atomic.
class LocalStorageAdapter
{
public:
    explicit LocalStorageAdapter(QString folder = {});

    [[nodiscard]] QString path() const { return _folder; }
    [[nodiscard]] QString pathOf(const QString &key) const { return _folder + QLatin1Char('/') + key; }

    /// The whole text, or none when the file does not exist.
    [[nodiscard]] std::optional<QString> get(const QString &key) const;
    /// Creates or replaces the file; throws std::runtime_error on a file-system error.
    void put(const QString &key, const QString &text) const;
    void putBytes(const QString &key, const QByteArray &bytes) const;
    void remove(const QString &key) const; // "delete"
    [[nodiscard]] bool exists(const QString &key) const;

    /// Total size of every file below the folder, links not followed; 0 when missing.
    [[nodiscard]] qint64 spaceUsed() const;
    /// Removes everything directly inside the folder; the folder itself stays.
    void deleteContents() const;
    /// Creates the subfolder when missing and returns an adapter for it.
    [[nodiscard]] LocalStorageAdapter scopedToSubDir(const QString &name) const;
    [[nodiscard]] LocalStorageAdapter scopedToUser(qint64 userId) const;

private:
    QString _folder;
};

/// The permanent (application-data) and temporary folders of the app.
class LocalStorage
{
public:
    LocalStorageAdapter permanent;
    LocalStorageAdapter temporary;

    /// Resolves and creates both folders. Throws when a folder cannot be created.
    LocalStorage &init();

    /// Per-user application-data folder: data location / company / product.
    static QString permanentFolder();
    /// The app's own temporary folder, and the only way to it: the per-user folder
    /// of the system's temporary folder when it is the user's alone (a folder, not a
    /// link, owned by the user, mode 0700), else a private one beside it, reused by
    /// later starts. Created when missing; throws when nothing private can be made.
    static QString temporaryFolder();
    /// `name` inside `parent` as a private folder (made 0700 when missing; a link,
    /// another owner or a folder others can write to is refused with an exception).
    static QString privateSubfolder(const QString &parent, const QString &name);
    /// Makes a file being written readable and writable by the user alone.
    static void keepPrivate(QFileDevice &file);
    /// Whether a file name is the temporary file of one of the app's whole-file writes.
    static bool isAtomicWriteLeftover(const QString &fileName);
    /// Removes such files directly inside the folder (and nothing else).
    static void removeAtomicWriteLeftovers(const QString &folder);
    /// Folder-name form of a version-information name.
    static QString sanitizeName(const QString &name);
};
