#pragma once
// The toolkit's own texts (standard dialogs and controls) in the UI language.
#include <QString>

/// Installs Qt's table for `language` ("fa" is Persian as written in Iran), replacing
/// the one installed before, and makes it the default locale.
void installToolkitTranslations(const QString &language);
