/*
 * Turns an entry into the preview route's arguments and pushes that route, answering false when
 * there is no navigator.
 */
#include "preview/file_preview_screen.h"

#include "core/json.h"
#include "core/navigator.h"

QVariantMap FilePreviewScreen::pageArgs(const FileEntry &entry)
{
    return {{QStringLiteral("entry"), jsonToVariant(entry.toJson())}};
}

bool FilePreviewScreen::open(Navigator *navigator, const FileEntry &entry)
{
    return navigator && navigator->push(QStringLiteral("filePreview"), pageArgs(entry));
}
