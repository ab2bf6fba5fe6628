import QtQuick
import Abrinak

// The filled button: primary background, radius 16, no elevation, text 15/600,
// as wide as its label (RaisedButton fills the width it is given instead).
RaisedButton {
    fillWidth: false
    minimumHeight: 46
    topPadding: Theme.spacingSnug
    bottomPadding: Theme.spacingSnug
    leftPadding: Theme.spacingRoomy
    rightPadding: Theme.spacingRoomy
}
