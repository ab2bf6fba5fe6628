#pragma once
// The desktop's opener for tests that must not start the desktop's programs.
#include "core/desktop_opener.h"

#include <QList>
#include <QUrl>

/// A desktop that records what it was asked to open and answers as told.
class FakeDesktopOpener : public DesktopOpener
{
public:
    bool answer = true;
    QList<QUrl> opened;
    QCoro::Task<bool> open(QUrl url) override
    {
        opened.append(url);
        co_return answer;
    }
};
