#pragma once
#include "core/dialogs.h"
#include "core/download_location.h"
#include "core/navigator.h"
#include "core/preference_state.h"

#include <QJSValue>
#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

/// What QML reaches of the app: identity, the navigator, the dialogs and the text
/// helpers. Shared state objects of the registry come as their own singletons.
class AppFacade : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString backendUrl READ backendUrl CONSTANT)
    Q_PROPERTY(QString language READ language CONSTANT)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection CONSTANT)
    Q_PROPERTY(Navigator *navigator READ navigator CONSTANT)
    Q_PROPERTY(Dialogs *dialogs READ dialogs CONSTANT)
    Q_PROPERTY(LoadingDialog *loading READ loading CONSTANT)
    Q_PROPERTY(PreferenceState *preferences READ preferences CONSTANT)
    Q_PROPERTY(DownloadLocation *downloadLocation READ downloadLocation CONSTANT)
public:
    static AppFacade *create(QQmlEngine *, QJSEngine *);
    static AppFacade *instance();

    [[nodiscard]] QString appName() const;
    [[nodiscard]] QString version() const;
    [[nodiscard]] QString backendUrl() const;
    [[nodiscard]] QString language() const { return _language; }
    [[nodiscard]] Qt::LayoutDirection layoutDirection() const;
    [[nodiscard]] Navigator *navigator() const { return Navigator::instance(); }
    [[nodiscard]] Dialogs *dialogs() const { return Dialogs::instance(); }
    [[nodiscard]] LoadingDialog *loading() const { return LoadingDialog::instance(); }
    [[nodiscard]] PreferenceState *preferences() const;
    [[nodiscard]] DownloadLocation *downloadLocation() const { return DownloadLocation::instance(); }

    void setLanguage(const QString &language) { _language = language; }

    /// Translation with ":name" placeholders filled in the object's property order.
    Q_INVOKABLE QString trans(const QString &text, const QJSValue &replacements = QJSValue()) const;
    Q_INVOKABLE QString sizeText(const QVariant &bytes) const;
    Q_INVOKABLE bool isWideLayout(double width) const;
    Q_INVOKABLE QString toEnglishDigits(const QString &text) const;
    /// The normalised number, or an empty text when it is not a mobile number.
    Q_INVOKABLE QString normalizeMobile(const QString &text) const;
    Q_INVOKABLE bool isMobile(const QString &text) const;
    Q_INVOKABLE QString formatMobile(const QString &text) const;
    Q_INVOKABLE QString capitalize(const QString &text) const;
    /// First-strong isolate around text embedded in a sentence.
    Q_INVOKABLE QString isolate(const QString &text) const;
    /// An outside name for display: direction controls removed, isolated.
    Q_INVOKABLE QString displayName(const QString &text) const;
    /// An outside name as one plain line, not isolated: the text a user edits.
    Q_INVOKABLE QString plainName(const QString &text) const;
    /// URL of the vector icon "assets/icons/<name>.svg".
    Q_INVOKABLE QUrl iconUrl(const QString &name) const;
    Q_INVOKABLE QUrl imageUrl(const QString &path) const;

private:
    // Private so that QML takes the app's instance through create() instead of
    // constructing one of its own.
    explicit AppFacade(QObject *parent = nullptr);
    QString _language = QStringLiteral("en");
};
