/*
 * Checks the accessibility tree of a window and reports what it finds as lines of text.
 * accessibilityProblems() first collects the icon names from the visual items, then walks the
 * accessible nodes depth first and adds a line for each rule a node breaks. The helpers decide
 * which roles a component may have, which nodes need a name and which names are really icons,
 * while label() and describe() word the report. accessibleNodes() is a separate walk that gathers
 * nodes by role. Both walks drop an invisible node together with everything below it.
 */
#include "support_accessibility.h"

#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace {

/// Our components and the roles each may arrive with.
QList<QAccessible::Role> expectedRoles(const QObject *object)
{
    // The first role of a list is the one quoted as expected in the report, the others are
    // accepted silently. An object found in neither table gets an empty list, which turns off the
    // role and press checks for it.
    static const QList<std::pair<QString, QList<QAccessible::Role>>> roles{
        {QStringLiteral("RaisedButton"), {QAccessible::Button}},
        {QStringLiteral("OutlinedButton"), {QAccessible::Button}},
        {QStringLiteral("AppTextButton"), {QAccessible::Button}},
        {QStringLiteral("FilledButton"), {QAccessible::Button}},
        {QStringLiteral("AuthSubmitButton"), {QAccessible::Button}},
        {QStringLiteral("IconButton"), {QAccessible::Button}},
        {QStringLiteral("AppFab"), {QAccessible::Button}},
        {QStringLiteral("SheetRow"), {QAccessible::Button, QAccessible::RadioButton}},
        {QStringLiteral("SettingsRow"), {QAccessible::Button, QAccessible::CheckBox}},
        {QStringLiteral("SidebarTile"), {QAccessible::PageTab, QAccessible::Button}},
        {QStringLiteral("UpdateMenuTile"), {QAccessible::Button}},
        {QStringLiteral("FileListItem"), {QAccessible::ListItem}},
        {QStringLiteral("FileGridItem"), {QAccessible::ListItem}},
        {QStringLiteral("AppCheckBox"), {QAccessible::CheckBox}},
        {QStringLiteral("AppTextField"), {QAccessible::EditableText}},
        {QStringLiteral("AuthTextField"), {QAccessible::EditableText}},
    };
    // Inline delegates, known by their object names.
    static const QList<std::pair<QString, QList<QAccessible::Role>>> named{
        {QStringLiteral("bottom:"), {QAccessible::PageTab}},
        {QStringLiteral("homeSearchField"), {QAccessible::Button}},
        {QStringLiteral("otpSegment"), {QAccessible::RadioButton}},
        {QStringLiteral("passwordSegment"), {QAccessible::RadioButton}},
    };
    // QML names the class of a component after its file plus a suffix, as in SheetRow_QMLTYPE_12.
    // Including "_QML" in the match keeps SheetRow from also matching a class such as
    // SheetRowIcon_QMLTYPE_3.
    const QString cls = QString::fromLatin1(object->metaObject()->className());
    for (const auto &[name, role] : roles)
        if (cls.startsWith(name + QLatin1String("_QML")))
            return role;
    // Tried after the class names, so a listed component keeps its own roles whatever its object
    // name. These are prefixes: "bottom:" matches "bottom:files".
    for (const auto &[prefix, role] : named)
        if (object->objectName().startsWith(prefix))
            return role;
    return {};
}

bool interactive(QAccessibleInterface *node)
{
    switch (node->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Link:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        break;
    }
    // A node of another role, such as a list item, still counts when it offers a press action, and
    // so needs a name too.
    QAccessibleActionInterface *actions = node->actionInterface();
    return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

/// The names of the icons drawn in the window: none of them may stand as a name.
QSet<QString> shownIconNames(QQuickItem *root)
{
    QSet<QString> names;
    // Held in a std::function so that the lambda can call itself. Hidden items are visited as
    // well, so their icons count too.
    std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (QString::fromLatin1(item->metaObject()->className()).startsWith(QLatin1String("MaterialIcon_QML"))) {
            names.insert(item->property("name").toString());
            names.insert(item->property("text").toString());
        }
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(root);
    // An icon lacking either property adds an empty string, which is no icon name.
    names.remove(QString());
    return names;
}

bool looksLikeLigature(const QString &name, const QSet<QString> &icons)
{
    // At least one underscore is required: "arrow_back" matches by shape, while "folder" could be
    // a real name and is caught only when an icon in the window uses it.
    static const QRegularExpression snake(QStringLiteral("^[a-z][a-z0-9]*(_[a-z0-9]+)+$"));
    return icons.contains(name) || snake.match(name).hasMatch();
}

QString label(QAccessibleInterface *node)
{
    // A node need not have a QObject behind it and is then shown as "?". Otherwise
    // FileListItem_QMLTYPE_7 with the object name "x" becomes "FileListItem#x".
    QObject *o = node->object();
    QString cls = o ? QString::fromLatin1(o->metaObject()->className()) : QStringLiteral("?");
    cls = cls.section(QLatin1String("_QML"), 0, 0);
    const QString name = o && !o->objectName().isEmpty() ? QLatin1Char('#') + o->objectName() : QString();
    return cls + name;
}

} // namespace

QAccessibleInterface *accessibleOf(QObject *item)
{
    QAccessible::setActive(true);
    // Qt's cache owns the interface, so callers must not delete it.
    return QAccessible::queryAccessibleInterface(item);
}

QString describe(QAccessibleInterface *node)
{
    if (!node)
        return QStringLiteral("(none)");
    const QAccessible::State s = node->state();
    QStringList states;
    // The checked state is given for checkable nodes alone, so a plain button does not read as
    // "unchecked".
    if (s.checkable)
        states << (s.checked ? QStringLiteral("checked") : QStringLiteral("unchecked"));
    if (s.selected)
        states << QStringLiteral("selected");
    if (s.focused)
        states << QStringLiteral("focused");
    if (s.editable)
        states << QStringLiteral("editable");
    if (s.readOnly)
        states << QStringLiteral("read-only");
    if (s.invalid)
        states << QStringLiteral("invalid");
    if (s.passwordEdit)
        states << QStringLiteral("password");
    if (s.disabled)
        states << QStringLiteral("disabled");
    QStringList actions;
    if (QAccessibleActionInterface *a = node->actionInterface())
        actions = a->actionNames();
    // One arg() call fills all the places at once, so a "%1" inside a node's name is not taken for
    // a placeholder. The role is in hexadecimal: a button shows as 2b.
    return QStringLiteral("%1 \"%2\" desc=\"%3\" value=\"%4\" [%5] {%6} (%7)")
        .arg(QString::number(node->role(), 16), node->text(QAccessible::Name), node->text(QAccessible::Description),
             node->text(QAccessible::Value), states.join(QLatin1Char(',')), actions.join(QLatin1Char(',')), label(node));
}

QList<QAccessibleInterface *> accessibleNodes(QAccessibleInterface *root, QAccessible::Role role)
{
    QList<QAccessibleInterface *> found;
    std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *node, int depth) {
        // The depth limit ends the walk even if a node were to turn up among its own descendants.
        if (!node || depth > 64 || node->state().invisible)
            return;
        // The root is tested like the rest, so it can be in the result itself.
        if (node->role() == role)
            found.append(node);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(root, 0);
    return found;
}

QStringList accessibilityProblems(QQuickWindow *window)
{
    QStringList problems;
    QAccessibleInterface *root = accessibleOf(window);
    // Returned as a problem, since an empty list would read as a window without faults.
    if (!root)
        return {QStringLiteral("no accessible interface for the window")};
    const QSet<QString> icons = shownIconNames(window->contentItem());
    // ABRINAK_A11Y_DUMP=1 prints the whole tree, as a screen reader would walk it.
    const bool dump = qEnvironmentVariableIsSet("ABRINAK_A11Y_DUMP");
    std::function<void(QAccessibleInterface *, const QString &, int)> walk =
        [&](QAccessibleInterface *node, const QString &path, int depth) {
            // isValid() comes before any other question to the node, because an interface can
            // outlast its object.
            if (!node || !node->isValid() || depth > 64 || node->state().invisible)
                return;
            const QString here = path + QLatin1Char('/') + label(node);
            if (dump)
                qInfo().noquote() << QString(depth * 2, QLatin1Char(' ')) + describe(node);
            // Trimmed so that a name of blanks counts as missing.
            const QString name = node->text(QAccessible::Name).trimmed();
            if (interactive(node) && name.isEmpty())
                problems << QStringLiteral("no name: %1 %2").arg(here, describe(node));
            // The checks are independent, so one node can add several lines: a RaisedButton named
            // "arrow_back" without a press action is reported here and again below.
            if (!name.isEmpty() && looksLikeLigature(name, icons))
                problems << QStringLiteral("icon ligature as name: %1 %2").arg(here, describe(node));
            // Dialog is not among the interactive roles, so it needs a check of its own.
            if (node->role() == QAccessible::Dialog && name.isEmpty())
                problems << QStringLiteral("dialog without a name: %1").arg(here);
            // Nodes without a QObject skip the component checks, but their children are still
            // walked.
            if (QObject *o = node->object()) {
                const QList<QAccessible::Role> want = expectedRoles(o);
                if (!want.isEmpty() && !want.contains(node->role()))
                    problems << QStringLiteral("role %1 instead of %2: %3 %4")
                                    .arg(QString::number(node->role(), 16), QString::number(want.first(), 16), here,
                                         describe(node));
                // Ours act when pressed: a screen reader must be able to press them.
                QAccessibleActionInterface *actions = node->actionInterface();
                // Text fields are typed into, not pressed, so they are exempt from the press rule
                // and may be editable.
                const bool text = node->role() == QAccessible::EditableText;
                if (!want.isEmpty() && !text
                    && !(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction())))
                    problems << QStringLiteral("no press action: %1 %2").arg(here, describe(node));
                // Editable only when it is a field.
                if (!text && node->state().editable)
                    problems << QStringLiteral("editable but not a field: %1 %2").arg(here, describe(node));
            }
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), here, depth + 1);
        };
    walk(root, QString(), 0);
    return problems;
}
