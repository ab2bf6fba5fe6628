#include "entries/entry_variant.h"

#include "core/json.h"

#include <QLoggingCategory>
#include <cmath>

static Q_LOGGING_CATEGORY(lcEntryVariant, "abrinak.entries")

/// Numbers come back from QML as doubles; whole ones are the integers they were.
static void restoreIntegers(Json &j)
{
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            j = static_cast<qint64>(d);
    } else if (j.is_structured()) {
        for (Json &child : j)
            restoreIntegers(child);
    }
}

std::optional<FileEntry> entryFromVariant(const QVariantMap &entry)
{
    if (entry.isEmpty())
        return std::nullopt;
    try {
        Json j = variantToJson(QVariant(entry));
        restoreIntegers(j);
        if (!j.is_object())
            return std::nullopt;
        return FileEntry::fromJson(j);
    } catch (const std::exception &e) {
        qCWarning(lcEntryVariant) << "not an entry:" << e.what();
        return std::nullopt;
    }
}

QVariantMap entryToVariant(const FileEntry &entry)
{
    return jsonToVariant(entry.toJson()).toMap();
}
