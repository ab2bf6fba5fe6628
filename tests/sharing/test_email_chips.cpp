// The address chips of the sharing screen: the sentinel-based backspace, no
// duplicates, separators and pasted lists, addresses that are not addresses,
// editing a chip and suggestions from the address book.
#include "sharing/contacts.h"
#include "sharing/email_chips.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// The same text as EmailChipsState::sentinel (a static of another file is not
// initialised yet when this one is).
const QString S = QStringLiteral("\u200B");

// Two of the three addresses begin with "sa" and two share a domain, in mixed case, so a single
// typed text can match at the start, in the middle and across case. The optional always holds a
// list here.
class FixedContacts : public Contacts
{
public:
    std::optional<QStringList> emailAddresses() override
    {
        return QStringList{QStringLiteral("Sara@Abrinak.test"), QStringLiteral("sam@example.com"),
                           QStringLiteral("ali@abrinak.test")};
    }
};
} // namespace

class TestEmailChips : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backspaceRemovesChipsFromTheEnd()
    {
        EmailChipsState chips;
        QSignalSpy reported(&chips, &EmailChipsState::chipsChanged);
        QVERIFY(chips.addChip(QStringLiteral("a@x.com")));
        QVERIFY(chips.addChip(S + QStringLiteral("b@y.com")));
        QCOMPARE(chips.chips(), (QStringList{QStringLiteral("a@x.com"), QStringLiteral("b@y.com")}));
        QCOMPARE(chips.text(), S);
        QCOMPARE(reported.count(), 2);

        // One backspace deletes the sentinel: the last chip goes and the sentinel is back.
        chips.setText(QString());
        QCOMPARE(chips.chips(), QStringList{QStringLiteral("a@x.com")});
        QCOMPARE(chips.text(), S);
        chips.setText(QString());
        QVERIFY(chips.chips().isEmpty());
        // After the last chip is gone the field stays empty, and further backspaces do nothing.
        QCOMPARE(chips.text(), QString());
        chips.setText(QString());
        QVERIFY(chips.chips().isEmpty());
        // Two additions and two removals make four signals. The third empty setText found no chip
        // to remove, so it must not report a change.
        QCOMPARE(reported.count(), 4);
        QVERIFY(chips.showsHint());
    }

    void typingAfterTheSentinelIsNoBackspace()
    {
        EmailChipsState chips;
        chips.addChip(QStringLiteral("a@x.com"));
        chips.setText(S + QStringLiteral("b"));
        chips.setText(S);
        QCOMPARE(chips.chips(), QStringList{QStringLiteral("a@x.com")});
        QCOMPARE(chips.typedText(), QString());
    }

    void duplicatesMakeOneChip_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("same text") << QStringLiteral("a@x.com");
        QTest::newRow("spaces around") << QStringLiteral("  a@x.com ");
    }
    void duplicatesMakeOneChip()
    {
        QFETCH(QString, second);
        EmailChipsState chips;
        QSignalSpy reported(&chips, &EmailChipsState::chipsChanged);
        chips.addChip(QStringLiteral("a@x.com"));
        QVERIFY(chips.addChip(second));
        QCOMPARE(chips.chips(), QStringList{QStringLiteral("a@x.com")});
        QCOMPARE(chips.text(), S);
        QCOMPARE(reported.count(), 1);
    }

    void otherCaseIsAnotherChip()
    {
        // Only the very same text is one chip: the backend decides who an address is.
        EmailChipsState chips;
        chips.addChip(QStringLiteral("a@x.com"));
        chips.addChip(QStringLiteral("A@X.com"));
        QCOMPARE(chips.chips(), (QStringList{QStringLiteral("a@x.com"), QStringLiteral("A@X.com")}));
    }

    void separatorsEndChips_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("rest");
        const QStringList two{QStringLiteral("a@x.com"), QStringLiteral("b@y.com")};
        QTest::newRow("pasted with comma and space") << QStringLiteral("a@x.com, b@y.com") << two << QString();
        QTest::newRow("pasted, ending in a comma") << QStringLiteral("a@x.com, b@y.com,") << two << QString();
        QTest::newRow("space typed") << QStringLiteral("a@x.com ") << QStringList{QStringLiteral("a@x.com")} << QString();
        QTest::newRow("semicolon and line break") << QStringLiteral("a@x.com;\nb@y.com\n") << two << QString();
        // The Persian comma U+060C separates just like the Latin one, and the space after it must
        // not produce an empty chip or an error.
        QTest::newRow("Persian comma") << QStringLiteral("a@x.com\u060C b@y.com ") << two << QString();
        QTest::newRow("repeated in the paste") << QStringLiteral("a@x.com a@x.com ") << QStringList{QStringLiteral("a@x.com")} << QString();
    }
    void separatorsEndChips()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        QFETCH(QString, rest);
        EmailChipsState chips;
        chips.setText(S + typed);
        QCOMPARE(chips.chips(), expected);
        QCOMPARE(chips.typedText(), rest);
        QVERIFY(chips.errorText().isEmpty());
    }

    void typedKeyByKeyTheLastAddressWaits()
    {
        // Typed, the address after the comma may still grow: it waits for Enter.
        EmailChipsState chips;
        QString text = S;
        for (const QChar c : QStringLiteral("a@x.com, b@y.com")) {
            text = chips.text() + c;
            chips.setText(text);
        }
        QCOMPARE(chips.chips(), QStringList{QStringLiteral("a@x.com")});
        QCOMPARE(chips.typedText(), QStringLiteral("b@y.com"));
        QVERIFY(chips.submit());
        QCOMPARE(chips.chips(), (QStringList{QStringLiteral("a@x.com"), QStringLiteral("b@y.com")}));
        QCOMPARE(chips.text(), S);
    }

    void notAnAddressIsSentWithAHint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no at sign") << QStringLiteral("sara");
        QTest::newRow("no domain dot") << QStringLiteral("sara@local");
        QTest::newRow("two at signs") << QStringLiteral("a@b@c.com");
        QTest::newRow("empty local part") << QStringLiteral("@x.com");
        QTest::newRow("trailing dot") << QStringLiteral("a@x.");
    }
    void notAnAddressIsSentWithAHint()
    {
        // It still becomes a chip (the backend's answer decides), with a hint under the field.
        QFETCH(QString, text);
        EmailChipsState chips;
        QVERIFY(chips.addChip(text));
        QCOMPARE(chips.chips(), QStringList{text});
        QCOMPARE(chips.text(), S);
        QVERIFY(chips.errorText().contains(text));
        // The next edit clears the hint; an address makes no hint.
        chips.setText(S + QStringLiteral("sara@abrinak.test"));
        QVERIFY(chips.errorText().isEmpty());
        QVERIFY(chips.submit());
        QCOMPARE(chips.chips(), (QStringList{text, QStringLiteral("sara@abrinak.test")}));
        QVERIFY(chips.errorText().isEmpty());
    }

    void theFieldIsToldWhatToShow()
    {
        // A space after a word: the field holds "nobody " and must be told to show
        // the sentinel alone, now that the word is a chip.
        EmailChipsState chips;
        chips.setText(S + QStringLiteral("nobody"));
        QSignalSpy textChanged(&chips, &EmailChipsState::textChanged);
        chips.setText(S + QStringLiteral("nobody "));
        QCOMPARE(chips.text(), S);
        QCOMPARE(chips.chips(), QStringList{QStringLiteral("nobody")});
        QVERIFY(textChanged.count() >= 1);
    }

    void aPasteGoesWholeWithAHintForItsOddPart()
    {
        EmailChipsState chips;
        chips.setText(QStringLiteral("a@x.com, oops, b@y.com "));
        QCOMPARE(chips.chips(), (QStringList{QStringLiteral("a@x.com"), QStringLiteral("oops"), QStringLiteral("b@y.com")}));
        QCOMPARE(chips.typedText(), QString());
        QVERIFY(chips.errorText().contains(QStringLiteral("oops")));
    }

    void editingAChipMovesItBack()
    {
        EmailChipsState chips;
        chips.addChip(QStringLiteral("a@x.com"));
        chips.addChip(QStringLiteral("b@y.com"));
        QSignalSpy reported(&chips, &EmailChipsState::chipsChanged);
        chips.editChip(0);
        QCOMPARE(chips.chips(), QStringList{QStringLiteral("b@y.com")});
        QCOMPARE(chips.typedText(), QStringLiteral("a@x.com"));
        QCOMPARE(reported.count(), 1);
        chips.editChip(0);
        QVERIFY(chips.chips().isEmpty());
        QCOMPARE(chips.typedText(), QStringLiteral("b@y.com"));
        chips.editChip(5); // out of range: nothing
        QCOMPARE(chips.typedText(), QStringLiteral("b@y.com"));
        chips.removeChip(-1);
        // Each of the two valid edits reported once. The out-of-range calls, editChip(5) on an
        // empty list and removeChip(-1), change nothing and report nothing.
        QCOMPARE(reported.count(), 2);
    }

    void suggestionsFollowTheTypedText()
    {
        FixedContacts contacts;
        // The state is given a pointer to the address book, so contacts is declared first: locals
        // are destroyed in reverse order, and the book outlives the state.
        EmailChipsState chips(&contacts);
        QVERIFY(chips.suggestions().isEmpty());
        chips.setText(S + QStringLiteral("SA"));
        // "SA" finds Sara and sam whatever the case, in the order of the address book. "abrinak"
        // below is found inside the address too, after the at sign, so the match is not tied to
        // the start.
        QCOMPARE(chips.suggestions(), (QStringList{QStringLiteral("Sara@Abrinak.test"), QStringLiteral("sam@example.com")}));
        chips.setText(S + QStringLiteral("abrinak"));
        QCOMPARE(chips.suggestions(), (QStringList{QStringLiteral("Sara@Abrinak.test"), QStringLiteral("ali@abrinak.test")}));
        // A chosen suggestion becomes a chip and is no longer suggested.
        chips.addChip(QStringLiteral("ali@abrinak.test"));
        QVERIFY(chips.suggestions().isEmpty());
        chips.setText(S + QStringLiteral("abrinak"));
        QCOMPARE(chips.suggestions(), QStringList{QStringLiteral("Sara@Abrinak.test")});

        NoContacts none;
        EmailChipsState desktop(&none);
        desktop.setText(QStringLiteral("sa"));
        QVERIFY(desktop.suggestions().isEmpty());
    }
};

// These states need no window, so an application without a GUI is enough. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestEmailChips)
#include "test_email_chips.moc"
