import QtQuick
import Abrinak

// The empty listing: the active page's texts and picture; inside the picker the
// folder's name and a hint about the buttons below.
BaseIndicator {
    property bool pickerMode: false
    readonly property FilePage page: DriveState.activePage
    title: !page ? "" : pickerMode ? (page.hasFolder ? App.displayName(page.name) : page.name) : page.noResultsTitle
    subtitle: !page ? "" : pickerMode ? "Use buttons bellow to move or copy files here." : page.noResultsSubtitle
    imagePath: page ? "assets/icons/" + page.noResultsImage : ""
}
