/*
 * Puts a wrapper in front of the accessibility interface Qt makes for a Quick item, so that an
 * AccessibleControl can answer for role, texts, state, actions and child order while the rest goes
 * to Qt's interface. Installing needs a finished component and active accessibility, so setting
 * the target, completing the component and activation each try it. The wrapper is registered in
 * Qt's cache, and the control keeps its id to remove it later. Changes in the control are sent as
 * events for the target, and clients then read the new answers through the wrapper.
 */
#include "ui/accessible_control.h"

#include <QAccessibleInterface>
#include <algorithm>

namespace {

/// Qt's interface for the item with our answers in front (see AccessibleControl).
class ControlInterface : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    ControlInterface(AccessibleControl *spec, QAccessibleInterface *base)
        : _spec(spec), _base(base), _baseId(QAccessible::uniqueId(base))
    {
    }
    ~ControlInterface() override
    {
        // Qt's interface stays in the cache under its own id until we go.
        if (QAccessible::accessibleInterface(_baseId) == _base)
            QAccessible::deleteAccessibleInterface(_baseId);
    }

    [[nodiscard]] AccessibleControl *spec() const { return _spec; }

    // Once the control is destroyed the wrapper reports itself invalid, even if the item lives on.
    bool isValid() const override { return _spec && _base->isValid(); }
    QObject *object() const override { return _base->object(); }
    QWindow *window() const override { return _base->window(); }
    QAccessibleInterface *parent() const override { return _base->parent(); }
    QAccessibleInterface *child(int index) const override
    {
        if (!(_spec && _spec->readingOrder()))
            return _base->child(index);
        const QList<QAccessibleInterface *> kids = ordered();
        // ordered() leaves out null children, so an index below childCount() can still lie past
        // its end.
        return index >= 0 && index < kids.size() ? kids.at(index) : nullptr;
    }
    int childCount() const override { return _base->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!(_spec && _spec->readingOrder()))
            return _base->indexOfChild(child);
        // Must use the same order as child(), or a client walking the siblings would jump about; a
        // child not in the list gives -1.
        return int(ordered().indexOf(const_cast<QAccessibleInterface *>(child)));
    }
    QAccessibleInterface *childAt(int x, int y) const override { return _base->childAt(x, y); }
    QRect rect() const override { return _base->rect(); }
    void setText(QAccessible::Text t, const QString &text) override
    {
        if (!(_spec && _spec->secret()))
            _base->setText(t, text);
    }

    QAccessible::Role role() const override
    {
        // A negative role means that none was set, and Qt's own is kept.
        return _spec && _spec->role() >= 0 ? static_cast<QAccessible::Role>(_spec->role()) : _base->role();
    }

    QString text(QAccessible::Text t) const override
    {
        if (!_spec)
            return _base->text(t);
        switch (t) {
        case QAccessible::Name:
            return _spec->name().isEmpty() ? _base->text(t) : _spec->name();
        case QAccessible::Description:
            // Unlike name and value there is no fallback here: an empty description hides Qt's.
            return _spec->description();
        case QAccessible::Value:
            // Tested before value(), so that a value set on the control cannot reveal the secret.
            // Only the length shows: "abcd" reads as four bullets.
            if (_spec->secret())
                return QString(_base->text(t).size(), QChar(0x2022));
            return _spec->value().isEmpty() ? _base->text(t) : _spec->value();
        default:
            return _base->text(t);
        }
    }

    QAccessible::State state() const override
    {
        // Starting from Qt's state keeps the flags not set below, such as focus.
        QAccessible::State s = _base->state();
        if (!_spec)
            return s;
        if (_spec->checkable()) {
            s.checkable = true;
            s.checked = _spec->checked();
        } else {
            s.checkable = false;
            s.checked = false;
        }
        s.selected = _spec->selected();
        if (_spec->expandable()) {
            s.expandable = true;
            s.expanded = _spec->expanded();
            s.collapsed = !_spec->expanded();
        }
        s.invalid = _spec->invalid();
        s.passwordEdit = _spec->secret();
        // Uses the overridden role, so a role set on the control counts. Text is either editable
        // or read-only; for other roles both flags are cleared.
        const bool text = role() == QAccessible::EditableText;
        s.editable = text && _spec->editable();
        s.readOnly = text && !_spec->editable();
        return s;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        // A password's text is not to be read character by character either.
        if (_spec && _spec->secret()
            && (type == QAccessible::TextInterface || type == QAccessible::EditableTextInterface))
            return nullptr;
        return _base->interface_cast(type);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (_spec && _spec->pressable())
            names << pressAction();
        if (_spec && _spec->checkable())
            names << toggleAction();
        // Qt's press and toggle are dropped, so the control alone decides on them. If Qt offers
        // press and increase and the control is only checkable, the result is toggle, increase.
        if (auto *a = _base->actionInterface())
            for (const QString &n : a->actionNames())
                if (n != pressAction() && n != toggleAction() && !names.contains(n))
                    names << n;
        return names;
    }

    void doAction(const QString &name) override
    {
        if (_spec && (name == pressAction() || name == toggleAction())) {
            Q_EMIT _spec->pressAction();
            return;
        }
        if (auto *a = _base->actionInterface())
            a->doAction(name);
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        auto *a = _base->actionInterface();
        return a ? a->keyBindingsForAction(name) : QStringList();
    }

private:
    /// Qt's children sorted top to bottom, and along a line in the layout's direction.
    QList<QAccessibleInterface *> ordered() const
    {
        QList<QAccessibleInterface *> kids;
        for (int i = 0; i < _base->childCount(); ++i)
            if (QAccessibleInterface *c = _base->child(i))
                kids.append(c);
        const bool rtl = _spec && _spec->rightToLeft();
        // Only equal tops count as one line. Left to right, (left 50, top 10), (5, 10), (0, 11)
        // become 5, 50, 0. The stable sort keeps Qt's order for ties.
        std::stable_sort(kids.begin(), kids.end(), [rtl](QAccessibleInterface *a, QAccessibleInterface *b) {
            const QRect ra = a->rect(), rb = b->rect();
            if (ra.top() != rb.top())
                return ra.top() < rb.top();
            return rtl ? ra.right() > rb.right() : ra.left() < rb.left();
        });
        return kids;
    }

    QPointer<AccessibleControl> _spec;
    QAccessibleInterface *_base;
    QAccessible::Id _baseId;
};

} // namespace

AccessibleControl::AccessibleControl(QObject *parent) : QObject(parent)
{
    QAccessible::installActivationObserver(this);
    connect(this, &AccessibleControl::changed, this, &AccessibleControl::_stateChanged);
}

AccessibleControl::~AccessibleControl()
{
    // Qt holds a plain pointer to the observer, so it must be withdrawn before the control is
    // gone.
    QAccessible::removeActivationObserver(this);
    if (_installedId && QAccessible::accessibleInterface(_installedId))
        QAccessible::deleteAccessibleInterface(_installedId);
}

QQuickItem *AccessibleControl::target() const
{
    // An explicit null target means no item at all; the parent serves only while no target was
    // ever set.
    if (_targetSet)
        return _target;
    return qobject_cast<QQuickItem *>(parent());
}

void AccessibleControl::setTarget(QQuickItem *item)
{
    if (_targetSet && item == _target)
        return;
    _targetSet = true;
    _target = item;
    Q_EMIT changed();
    if (_complete && QAccessible::isActive())
        install();
}

void AccessibleControl::componentComplete()
{
    _complete = true;
    // After the control has finished its own set-up (which would overwrite ours).
    if (QAccessible::isActive())
        QMetaObject::invokeMethod(this, [this] { install(); }, Qt::QueuedConnection);
}

void AccessibleControl::accessibilityActiveChanged(bool active)
{
    // Forced, so that installing relies on the argument and not on what isActive() says during the
    // notification. Deactivation leaves the wrapper in place.
    if (active && _complete)
        install(true);
}

void AccessibleControl::install(bool force)
{
    if (!force && !QAccessible::isActive())
        return;
    QQuickItem *item = target();
    if (!item)
        return;
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(item);
    if (!current)
        return;
    // Wrapping again would stack wrappers on one item, so the first control to install keeps its
    // place.
    if (auto *ours = dynamic_cast<ControlInterface *>(current)) {
        // Ours already, or another description already stands in front.
        Q_UNUSED(ours)
        return;
    }
    // After a change of target the old item's wrapper goes first, since its id is overwritten
    // next. Its destructor removes Qt's interface for that item too.
    if (_installedId && QAccessible::accessibleInterface(_installedId))
        QAccessible::deleteAccessibleInterface(_installedId);
    _installedId = QAccessible::registerAccessibleInterface(new ControlInterface(this, current));
}

void AccessibleControl::_stateChanged()
{
    if (!_installedId || !QAccessible::isActive())
        return;
    QQuickItem *item = target();
    if (!item)
        return;
    // These bits name the states that may have changed, not their values. The changed signal does
    // not say which, so all four are marked.
    QAccessible::State changes;
    changes.checked = true;
    changes.selected = true;
    changes.expanded = true;
    changes.invalid = true;
    QAccessibleStateChangeEvent state(item, changes);
    QAccessible::updateAccessibility(&state);
    _announce(QAccessible::NameChanged);
    _announce(QAccessible::DescriptionChanged);
}

void AccessibleControl::_announce(QAccessible::Event event)
{
    QAccessibleEvent e(target(), event);
    QAccessible::updateAccessibility(&e);
}
