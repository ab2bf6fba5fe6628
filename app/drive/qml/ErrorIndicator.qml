import QtQuick
import Abrinak

// A failed listing: the lost-connection picture and texts, or the warning
// picture with the error's own message.
BaseIndicator {
    property bool noInternet: false
    property string message
    title: noInternet ? "ارتباط یافت نشد" : "خطایی رخ داده است"
    imagePath: noInternet ? "assets/icons/no-connection.svg" : "assets/icons/warning-cyit.svg"
    subtitle: noInternet ? "لطفا وضعیت اتصال به اینترنت را بررسی نمایید." : message
}
