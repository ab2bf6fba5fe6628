import QtQuick

// Not part of the app: the lint test's proof that it sees a warning of ours.
Item {
    id: root
    property int count: 0
    Repeater {
        model: 2
        // An outer id read from a delegate of a file without bound components.
        delegate: Item { width: root.count }
    }
    // A property that no type has.
    width: root.noSuchProperty
}
