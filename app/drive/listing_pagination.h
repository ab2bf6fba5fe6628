#pragma once
#include "core/app_http_client.h"

#include <optional>

/// Page metadata of the pages loaded so far; values are none until a page is in.
struct ListingPagination
{
    std::optional<qint64> currentPage;
    std::optional<qint64> from;
    std::optional<qint64> lastPage;
    qint64 perPage = 25;
    std::optional<qint64> to;
    std::optional<qint64> total;

    static ListingPagination of(const Pagination &p)
    {
        return {p.currentPage, p.from, p.lastPage, p.perPage, p.to, p.total};
    }
    bool operator==(const ListingPagination &) const = default;
};
