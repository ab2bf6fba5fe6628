#pragma once
#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

/// What a control tells assistive technology about itself, set in the control's
/// base component so no screen can forget it.
///
/// Qt 6.4 loses what QML declares on Qt Quick Controls: a control's own role wins
/// over `Accessible.role` (an ItemDelegate is always a list item without a press
/// action, a checkable Button a check box), a popup cannot carry `Accessible.name`,
/// and a password field hands its text out as its value. So when assistive
/// technology is active this puts an interface of its own in front of the one Qt
/// made for the target item: Qt's answers for everything else (parent, children,
/// geometry, focus events), ours for the role, the name, the description, the
/// states and the press action.
class AccessibleControl : public QObject, public QQmlParserStatus, public QAccessible::ActivationObserver
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    /// The item described; the object's parent item when not set.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY changed)
    /// A QAccessible::Role (the values of QML's `Accessible.role`); -1 keeps Qt's.
    Q_PROPERTY(int role MEMBER _role NOTIFY changed)
    Q_PROPERTY(QString name MEMBER _name NOTIFY changed)
    Q_PROPERTY(QString description MEMBER _description NOTIFY changed)
    /// The value read out (a field's digits, a row's progress); empty keeps Qt's.
    Q_PROPERTY(QString value MEMBER _value NOTIFY changed)
    Q_PROPERTY(bool checkable MEMBER _checkable NOTIFY changed)
    Q_PROPERTY(bool checked MEMBER _checked NOTIFY changed)
    Q_PROPERTY(bool selected MEMBER _selected NOTIFY changed)
    Q_PROPERTY(bool expandable MEMBER _expandable NOTIFY changed)
    Q_PROPERTY(bool expanded MEMBER _expanded NOTIFY changed)
    /// A field whose content was refused (its error is the description).
    Q_PROPERTY(bool invalid MEMBER _invalid NOTIFY changed)
    /// A password: its text is never handed out, only as many dots.
    Q_PROPERTY(bool secret MEMBER _secret NOTIFY changed)
    /// Text the user can change; false marks a read-only text.
    Q_PROPERTY(bool editable MEMBER _editable NOTIFY changed)
    /// Offers a press action (buttons, rows, tiles).
    Q_PROPERTY(bool pressable MEMBER _pressable NOTIFY changed)
    /// Children in reading order (top to bottom, then along the line) rather than
    /// in Qt's order, which follows delegate reuse in lists and grids.
    Q_PROPERTY(bool readingOrder MEMBER _readingOrder NOTIFY changed)
    /// Lines read from the right (a mirrored layout).
    Q_PROPERTY(bool rightToLeft MEMBER _rightToLeft NOTIFY changed)
public:
    explicit AccessibleControl(QObject *parent = nullptr);
    ~AccessibleControl() override;

    [[nodiscard]] QQuickItem *target() const;
    void setTarget(QQuickItem *item);

    void classBegin() override {}
    void componentComplete() override;
    void accessibilityActiveChanged(bool active) override;

    [[nodiscard]] int role() const { return _role; }
    [[nodiscard]] QString name() const { return _name; }
    [[nodiscard]] QString description() const { return _description; }
    [[nodiscard]] QString value() const { return _value; }
    [[nodiscard]] bool checkable() const { return _checkable; }
    [[nodiscard]] bool checked() const { return _checked; }
    [[nodiscard]] bool selected() const { return _selected; }
    [[nodiscard]] bool expandable() const { return _expandable; }
    [[nodiscard]] bool expanded() const { return _expanded; }
    [[nodiscard]] bool invalid() const { return _invalid; }
    [[nodiscard]] bool secret() const { return _secret; }
    [[nodiscard]] bool editable() const { return _editable; }
    [[nodiscard]] bool pressable() const { return _pressable; }
    [[nodiscard]] bool readingOrder() const { return _readingOrder; }
    [[nodiscard]] bool rightToLeft() const { return _rightToLeft; }

    /// Puts our interface in front of Qt's for the target (again after Qt made a
    /// new one); nothing while assistive technology is off, unless `force`.
    Q_INVOKABLE void install(bool force = false);

Q_SIGNALS:
    void changed();
    /// Assistive technology asked to press (or toggle) the control.
    void pressAction();

private:
    void _announce(QAccessible::Event event);
    void _stateChanged();

    QPointer<QQuickItem> _target;
    bool _targetSet = false;
    bool _complete = false;
    int _role = -1;
    QString _name, _description, _value;
    bool _checkable = false, _checked = false, _selected = false, _expandable = false, _expanded = false;
    bool _invalid = false, _secret = false, _editable = true, _pressable = false, _readingOrder = false;
    bool _rightToLeft = false;
    QAccessible::Id _installedId = 0;
};
