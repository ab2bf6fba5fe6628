import QtQuick
import Abrinak

// The submit button of a sign-in form: 52 high, as wide as the form; while
// loading it is disabled and shows a small white ring instead of its label.
RaisedButton {
    minimumHeight: 52
    translate: false
    enabled: !loading
    font.family: "Vazirmatn"
}
