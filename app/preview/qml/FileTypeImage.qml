import QtQuick
import Abrinak

// The file type picture: the type's icon in its colour, or the icon of a known
// extension; always drawn at 50 × 50.
Icon {
    id: root
    property string type
    property string extension

    readonly property var _typeColours: ({
        "folder": "#7652D0", "pdf": "transparent", "image": "#F44336", "word": "#2B72D6", "text": "#2196F3",
        "spreadsheet": "#2FA36B", "powerPoint": "#F57F17", "audio": "#FF9800", "video": "#F44336",
        "archive": "#FBC02D", "default": "#757575"
    })
    readonly property var _extensions: ({
        "pdf": ["file_pdf", "transparent"], "zip": ["file_zip", "transparent"], "rar": ["file_rar", "transparent"],
        "xlsx": ["file_excel", "transparent"], "docx": ["file_word", "transparent"], "pptx": ["file_ppt", "transparent"],
        "ppt": ["file_ppt", "transparent"], "txt": ["file_text", "transparent"], "mp3": ["file_mp3", "transparent"],
        "mp4": ["file_mp4", "transparent"], "jpg": ["file_jpg", "transparent"], "png": ["file_png", "transparent"],
        "apk": ["file_apk", "#2FA36B"], "iso": ["file_iso", "#795548"], "psd": ["file_psd", "transparent"],
        "eps": ["file_eps", "transparent"]
    })
    readonly property string _type: _typeColours.hasOwnProperty(type) ? type : "default"
    readonly property var _byExtension: _extensions.hasOwnProperty(extension) ? _extensions[extension] : null

    size: 50
    name: _byExtension ? _byExtension[0]
        : _type === "folder" ? "file_folder"
        : _type === "pdf" ? "file_pdf"
        : _type.replace(/[A-Z]/g, c => "-" + c.toLowerCase()) + "-file-custom"
    color: _byExtension ? _byExtension[1] : _typeColours[_type]
}
