import QtQuick
import QtTest
import Abrinak

// Field errors of the sign-in forms show under the fields they belong to, the
// backend's as well as the form's own.
Item {
    id: root
    width: 1280
    height: 900

    Loader {
        id: loader
        anchors.fill: parent
    }

    TestCase {
        name: "AuthFieldErrors"
        when: windowShown

        function load(file) {
            loader.source = "qrc:/qt/qml/Abrinak/auth/qml/" + file;
            tryVerify(() => loader.status === Loader.Ready);
            return loader.item;
        }

        function field(page, name) {
            const f = findChild(page, name);
            verify(f, name);
            return f;
        }

        function test_registerShowsEachMessageUnderItsField() {
            const page = load("RegisterScreen.qml");
            mouseClick(field(page, "registerButton"));
            compare(field(page, "emailField").errorText, "ایل فیلد نمی تواند خالی باشد.");
            compare(field(page, "phoneField").errorText, "ایل فیلد نمی تواند خالی باشد.");
            compare(field(page, "passwordField").errorText, "این فیلد نمی تواند خالی باشد.");

            field(page, "emailField").text = "user@abrinak.test";
            field(page, "phoneField").text = "09121234567";
            field(page, "passwordField").text = "secret-pass";
            field(page, "confirmationField").text = "secret-pass";
            // What a backend rejection copies into the form.
            const state = findStateOf(page);
            state.applyFieldErrors({ phone: "این شماره موبایل قبلا ثبت شده است.", password_confirmation: "تکرار رمز عبور با رمز عبور یکسان نیست." });
            compare(field(page, "emailField").errorText, "");
            compare(field(page, "phoneField").errorText, "این شماره موبایل قبلا ثبت شده است.");
            compare(field(page, "passwordField").errorText, "");
            compare(field(page, "confirmationField").errorText, "تکرار رمز عبور با رمز عبور یکسان نیست.");
        }

        function test_captchaErrorShowsUnderTheMobileField() {
            const page = load("LoginScreen.qml");
            field(page, "mobileField").text = "09121234567";
            findStateOf(page).applyFieldErrors({ captcha_token: "کپچا نادرست است" });
            compare(field(page, "mobileField").errorText, "کپچا نادرست است");
        }

        function findStateOf(page) {
            const state = findChild(page, "formState");
            verify(state, "the page's form state");
            return state;
        }
    }
}
