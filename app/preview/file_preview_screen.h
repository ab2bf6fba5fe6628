#pragma once
// The way into the preview screen.
#include "entries/file_entry.h"

#include <QVariantMap>

class Navigator;

namespace FilePreviewScreen {
/// The route's arguments (`FilePreviewPageArgs`): {"entry": the entry JSON's variant form}.
QVariantMap pageArgs(const FileEntry &entry);
/// Pushes the route "filePreview" for the entry.
bool open(Navigator *navigator, const FileEntry &entry);
}
