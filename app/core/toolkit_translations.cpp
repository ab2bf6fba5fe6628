#include "core/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

/// Qt 6 asks for the file chooser's kinds of entry ("Folder", "%1 File", "Drive")
/// under a context that its Persian table, written for the older names, files under
/// the file dialog's: without this the chooser's type column stays English.
class RenamedContexts : public QTranslator
{
public:
    explicit RenamedContexts(const QTranslator *table)
        : _table(table)
    {
    }
    QString translate(const char *context, const char *source, const char *disambiguation, int n) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") == 0)
            return _table->translate("QFileDialog", source, disambiguation, n);
        return {};
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator *_table;
};

QTranslator *g_table = nullptr;
QTranslator *g_renamed = nullptr;

} // namespace

void installToolkitTranslations(const QString &language)
{
    for (QTranslator **t : {&g_renamed, &g_table}) {
        if (*t) {
            QCoreApplication::removeTranslator(*t);
            delete *t;
            *t = nullptr;
        }
    }
    // Its Persian table answers only for Persian as written in Iran.
    const QLocale locale(language == QLatin1String("fa") ? QStringLiteral("fa_IR") : language);
    QLocale::setDefault(locale);
    auto *table = new QTranslator();
    if (!table->load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete table;
        return;
    }
    QCoreApplication::installTranslator(table);
    g_table = table;
    g_renamed = new RenamedContexts(table);
    QCoreApplication::installTranslator(g_renamed);
}
