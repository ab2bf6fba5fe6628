pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Abrinak

// Route "search": the search field in the app bar; the file-type suggestions
// until a filter is chosen, then the type chip and the results.
Page {
    id: root
    // The page's name for screen readers.
    title: App.trans("جستجو")
    Accessible.name: title
    property var routeArguments
    objectName: "SearchScreen"
    background: Rectangle { color: Theme.background }

    SearchState { id: search }
    Component.onCompleted: {
        search.open();
        field.forceActiveFocus();
    }

    Shortcut {
        sequences: ["Alt+Left"]
        enabled: root.visible
        onActivated: App.navigator.maybePop()
    }
    Keys.onEscapePressed: (event) => {
        if (DriveState.selectionMode) {
            DriveState.deselectAll();
            event.accepted = true;
        } else {
            event.accepted = false;
        }
    }

    header: ToolBar {
        implicitHeight: Theme.appBarHeight
        background: Rectangle { color: Theme.background }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.spacingXSmall
            anchors.rightMargin: Theme.spacingSmall
            IconButton {
                iconName: App.layoutDirection === Qt.RightToLeft ? "arrow_forward" : "arrow_back"
                tooltip: "بازگشت"
                onClicked: App.navigator.maybePop()
            }
            TextField {
                id: field
                objectName: "searchField"
                Layout.fillWidth: true
                placeholderText: App.trans("جستجو")
                placeholderTextColor: Theme.faintText
                font.family: Theme.fontFamily
                font.pixelSize: Theme.titleLarge
                horizontalAlignment: TextInput.AlignLeft
                background: Item {}
                inputMethodHints: Qt.ImhNoPredictiveText
                Accessible.role: Accessible.EditableText
                Accessible.name: App.trans("جستجو")
                onAccepted: search.submitQuery(text)
                // Escape in the field empties it first, then leaves the screen.
                Keys.onEscapePressed: (event) => {
                    if (text.length > 0) {
                        text = "";
                        event.accepted = true;
                    } else {
                        event.accepted = App.navigator.maybePop();
                    }
                }
            }
            IconButton {
                objectName: "searchClear"
                visible: search.hasQuery
                iconName: "close"
                tooltip: "پاک کردن"
                onClicked: {
                    search.clearQuery();
                    field.text = "";
                }
            }
            ListingViewControls {
                visible: !search.suggestionsMode && !DriveState.selectionMode
                compact: root.width < 600
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }

    ResponsiveBody {
        anchors.fill: parent
        maxWidth: 1400
        Item {
            FileTypeSuggestions {
                objectName: "typeSuggestions"
                anchors.fill: parent
                visible: search.suggestionsMode
                state: search
                onChosen: field.focus = false
            }
            Item {
                anchors.fill: parent
                visible: !search.suggestionsMode
                QueryTypeChip {
                    id: chip
                    anchors.top: parent.top
                    anchors.left: parent.left
                    state: search
                }
                Loader {
                    objectName: "searchResults"
                    anchors.top: chip.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    active: !search.suggestionsMode
                    source: Qt.resolvedUrl("FileListContainer.qml")
                }
            }
        }
    }
}
