#pragma once
// The PDF preview's arithmetic: the go-to-page answer.
#include <QString>

namespace pdf_pages {
/// The go-to-page dialog's answer: the 0-based page to show, clamped to the
/// document, or -1 when the text is not a whole number.
int goToPageTarget(const QString &text, int pageCount);
} // namespace pdf_pages
