/*
 * A local coroutine awaits the task, stores its result or exception in this function's locals and
 * quits a nested event loop, which keeps the application's events running meanwhile.
 */
#pragma once
// Blocks a test until a task finishes, rethrowing what it threw. (QCoro::waitFor
// never returns when the task throws.)
#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <type_traits>

template<class T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
            loop.quit();
        };
        auto runner = run();
        // The coroutine starts at once and may finish before this line. Its quit() then had no
        // loop to stop, and exec() would wait forever.
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto run = [&]() -> QCoro::Task<> {
            try {
                result = co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
            done = true;
            loop.quit();
        };
        auto runner = run();
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        // Without an error the result has been set, so it can be dereferenced.
        return std::move(*result);
    }
}
