#pragma once
#include <QString>
#include <optional>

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
    /// The wanted temporary folder; init() uses a fresh private one instead when
    /// something that is not the user's own private folder sits there.
    static QString temporaryFolder();
    /// Whether a file name is the temporary file of one of the app's whole-file writes.
    static bool isAtomicWriteLeftover(const QString &fileName);
    /// Removes such files directly inside the folder (and nothing else).
    static void removeAtomicWriteLeftovers(const QString &folder);
    /// Folder-name form of a version-information name.
    static QString sanitizeName(const QString &name);
};
