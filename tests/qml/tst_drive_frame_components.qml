import QtQuick
import QtTest
import Abrinak

// Every component of the drive frame, the sheets, the dialogs, home and search
// compiles against the module (a broken binding or type shows here first).
TestCase {
    name: "DriveFrameComponents"

    function test_componentsCompile_data() {
        return ["AddNewItemBottomSheet", "AppBarContainer", "BottomNav", "BottomSheet", "CrupdateFileDialog",
                "DestinationPicker", "DriveContextActionsSheet", "DriveCurrentUser", "DriveDrawer", "DriveScaffold",
                "DriveSidebar", "MainAppBar", "SelectionModeAppBar", "SheetRow", "SidebarTile", "StorageCard",
                "StorageUsage", "HomeScreen", "HomeBody", "HelloWidget", "SearchField", "SearchScreen",
                "FileTypeSuggestions", "QueryTypeChip"].map(n => ({ tag: n, file: n }));
    }
    function test_componentsCompile(data) {
        const c = Qt.createComponent("qrc:/qt/qml/Abrinak/drive/qml/" + data.file + ".qml");
        tryVerify(() => c.status !== Component.Loading);
        verify(c.status === Component.Ready, c.errorString());
    }
}
