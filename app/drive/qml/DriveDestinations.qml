pragma Singleton
import QtQuick

// The five main destinations shared by the sidebar and the bottom bar.
QtObject {
    readonly property var items: [
        { route: "/", label: "خانه", iconName: "", assetName: "icon_home" },
        { route: "/files", label: "فایل ها", iconName: "folder_outlined", assetName: "" },
        { route: "recent", label: "آخرین ها", iconName: "", assetName: "icon_clock" },
        { route: "shared", label: "اشتراک گذاری", iconName: "", assetName: "icon_share" },
        { route: "starred", label: "موردعلاقه", iconName: "", assetName: "icon_heart" }
    ]
}
