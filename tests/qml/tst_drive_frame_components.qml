import QtQuick
import QtTest
import Abrinak

// Every component of the drive frame, the sheets, the dialogs, home and search
// compiles against the module (a broken binding or type shows here first).
TestCase {
    name: "DriveFrameComponents"

    function test_componentsCompile_data() {
        const drive = ["AddNewItemBottomSheet", "AppBarContainer", "BottomNav", "CrupdateFileDialog",
                       "DestinationPicker", "DriveContextActionsSheet", "DriveCurrentUser", "DriveDrawer", "DriveScaffold",
                       "DriveSidebar", "MainAppBar", "SelectionModeAppBar", "SidebarTile", "StorageCard",
                       "StorageUsage", "HomeScreen", "HomeBody", "HelloWidget", "SearchField", "SearchScreen",
                       "FileTypeSuggestions", "QueryTypeChip"].map(n => ({ tag: n, file: "drive/qml/" + n }));
        // The generic pieces the drive screens are built from.
        const ui = ["BottomSheet", "SheetRow", "PullToRefresh", "BaseIndicator", "AppButtonBase", "FocusRing",
                    "FocusReturn"].map(n => ({ tag: n, file: "ui/" + n }));
        return drive.concat(ui);
    }
    function test_componentsCompile(data) {
        const c = Qt.createComponent("qrc:/qt/qml/Abrinak/" + data.file + ".qml");
        tryVerify(() => c.status !== Component.Loading);
        verify(c.status === Component.Ready, c.errorString());
    }
}
