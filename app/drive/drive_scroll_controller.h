#pragma once
// The listing's scroll position as the attached view reports it. QML views call
// `attach`/`detach` and report every movement through `onScrolled`, and the rows
// they show through `onRowsShown` (the pages of those rows are fetched); C++ asks
// for jumps through `jumpTo`, which the attached view performs.
#include <QObject>

class DriveScrollController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasClients READ hasClients NOTIFY clientsChanged)
    Q_PROPERTY(double offset READ offset NOTIFY scrolled)
public:
    using QObject::QObject;

    Q_INVOKABLE void attach();
    Q_INVOKABLE void detach();
    /// A view moved: `position` from the content's start, `maxScrollExtent` the
    /// largest position it can reach.
    Q_INVOKABLE void onScrolled(double position, double maxScrollExtent);
    /// The view shows the rows `first` to `last` (the model's rows).
    Q_INVOKABLE void onRowsShown(int first, int last);
    /// Asks the attached view to move to `offset`; nothing without a view.
    void jumpTo(double offset);

    [[nodiscard]] bool hasClients() const { return _clients > 0; }
    [[nodiscard]] double offset() const { return _offset; }
    [[nodiscard]] double maxScrollExtent() const { return _maxScrollExtent; }
    /// The last movement went towards the end of the content.
    [[nodiscard]] bool isScrollingTowardsEnd() const { return _towardsEnd; }

Q_SIGNALS:
    void scrolled();
    void clientsChanged();
    void jumpRequested(double offset);
    void rowsShown(int first, int last);

private:
    int _clients = 0;
    double _offset = 0;
    double _maxScrollExtent = 0;
    bool _towardsEnd = false;
};
