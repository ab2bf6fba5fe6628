pragma ComponentBehavior: Bound
import QtQuick

// Not part of the app: the lint test's proof that it sees components Qt 6.4
// cannot make in a file of bound components.
Item {
    id: root
    Loader { sourceComponent: own }
    Loader { sourceComponent: Text { text: "inline" } }
    Component { id: own; Item {} }
    ListView {
        model: 2
        header: Item {}
        section.property: "s"
        section.delegate: Item {}
        delegate: Item { required property int index }
    }
}
