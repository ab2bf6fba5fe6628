import QtQuick
import Abrinak

// The file type picture, as the file lists draw it: the type's icon in its
// colour, or the icon of a known extension; always drawn at 50 × 50.
Icon {
    id: root
    property string type
    property string extension

    readonly property var _image: FileListActions.fileTypeImage(type, extension)

    size: 50
    name: _image.name
    color: _image.color
}
