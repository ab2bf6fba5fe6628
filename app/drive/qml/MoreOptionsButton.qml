import QtQuick
import Abrinak

// A white "more" button that opens one entry's actions without the preview
// action (the preview screen's app bar).
IconButton {
    property double entryId
    iconName: "more_vert"
    color: "white"
    tooltip: "گزینه های بیشتر"
    onClicked: EntryActions.openContextSheet([String(entryId)], true)
}
