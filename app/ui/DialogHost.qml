import QtQuick

// Replaced by the dialog host with snack bars, dialogs and the loading overlay.
Item {}
