#pragma once
// A PDF written by Qt, for the preview tests and the preview benchmark alike.
#include <QByteArray>

/// A PDF of `pages` A4 pages, each with fifty lines of text that name the page.
QByteArray makePdf(int pages);
