#include "preview/preview_objects.h"

#include "core/navigator.h"

void registerPreviewRoutes(Navigator &navigator)
{
    using Kind = Navigator::RouteKind;
    navigator.addRoute({QStringLiteral("filePreview"), QStringLiteral("preview/qml/FilePreviewScreen.qml"), Kind::standard, false});
}
