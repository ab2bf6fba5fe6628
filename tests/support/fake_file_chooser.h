#pragma once
// The desktop's chooser for tests that drive the flow without a window: it stays
// "open" for a while (as a user takes time to choose) and answers as told.
#include "core/file_chooser.h"

#include <QCoroTimer>
#include <QTimer>
#include <chrono>

class FakeFileChooser : public FileChooser
{
public:
    QStringList files;
    std::optional<QString> folder;
    int openMs = 0;
    int opened = 0;
    QString lastTitle;
    QCoro::Task<QStringList> chooseFiles(QString title) override
    {
        ++opened;
        lastTitle = title;
        co_await QCoro::sleepFor(std::chrono::milliseconds(openMs));
        co_return files;
    }
    QCoro::Task<std::optional<QString>> chooseFolder(QString title, QString) override
    {
        ++opened;
        lastTitle = title;
        co_await QCoro::sleepFor(std::chrono::milliseconds(openMs));
        co_return folder;
    }
};
