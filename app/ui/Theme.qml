pragma Singleton
import QtQuick

QtObject {
    readonly property color primary: "#6E4BC3"
    readonly property color background: "#F9F6FC"
    readonly property color mainText: "#211C29"
}
