#pragma once
// The method channel "abrinak/shell" between the program (which receives files
// from the shell and from later starts) and the app. Both ends live in one
// process and on the UI thread, so a call is a plain function call.
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

/// The answer to a call on the channel.
struct ShellCallResult
{
    enum class Status { success, notImplemented, error };
    Status status = Status::notImplemented;
    QVariant value;

    static ShellCallResult success(QVariant v = {}) { return {Status::success, std::move(v)}; }
    static ShellCallResult notImplemented() { return {Status::notImplemented, {}}; }
};

class ShellChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *name = "abrinak/shell";
    using Handler = std::function<ShellCallResult(const QString &method, const QVariant &arguments)>;

    explicit ShellChannel(QObject *parent = nullptr);

    /// The program's end: answers the app's calls. None: every call is not implemented.
    void setProgramHandler(Handler handler);
    /// The app's end: receives the program's calls. None: the calls go nowhere.
    void setAppHandler(Handler handler);
    [[nodiscard]] bool hasAppHandler() const { return bool(_app); }

    /// A call of the app on the program.
    ShellCallResult callProgram(const QString &method, const QVariant &arguments = {});
    /// A call of the program on the app; the program reads no reply.
    void callApp(const QString &method, const QVariant &arguments);

private:
    Handler _program;
    Handler _app;
};
