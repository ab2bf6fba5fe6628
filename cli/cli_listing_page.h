#pragma once
// One page of a listing turned into the text `ls` prints, off the main thread.
#include "core/app_http_client.h"
#include "core/json.h"

#include <QByteArray>
#include <functional>

struct ListingPage
{
    QByteArray text;
    bool readable = true;
    bool empty = false;
    Pagination pagination;
};

/// Each record of the page through `render`, parsed one record at a time (a page of any
/// size costs one record's tree).
ListingPage renderedPage(const QByteArray &page, const std::function<QByteArray(const Json &record)> &render);

/// The page's records as `ls` lines (type, size, date, name), read straight from the text:
/// the whole page is checked (syntax, UTF-8, depth), and of each record the members an
/// entry has to have and their kinds; what it holds beyond them (people, tags, rights) is
/// not taken apart. A page it cannot read this way goes through the entry model instead.
ListingPage listingLines(const QByteArray &page);
