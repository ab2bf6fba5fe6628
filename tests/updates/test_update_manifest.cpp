// The update manifest as read from outside: versions, defaults, wrong types,
// limits, the digest rule and the installer's file name.
#include "updates/update_manifest.h"

#include <QTest>

// Feeds small JSON documents and hand-built releases to the manifest code and compares the values
// that come out, with no server or state involved. parse() takes raw bytes and is used where the
// text itself matters, while fromJson() takes a value already built. Two kinds of bad input are
// kept apart: a document that is unusable as a whole throws, whereas a single member of the wrong
// type is converted or falls back to its default. Version comparison, the digest rule and the
// installer's file name are tested on their own through data rows.
class TestUpdateManifest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "sign" is the expected order of a against b: 1 for newer, 0 for equal and -1 for older.
    void versions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("build metadata") << "1.0.8" << "1.0.8+12" << 0;
        QTest::newRow("numeric, not text") << "1.0.10" << "1.0.9" << 1;
        QTest::newRow("missing part is 0") << "1.1" << "1.1.0" << 0;
        QTest::newRow("letters removed") << "v2-beta" << "2" << 0;
        QTest::newRow("older") << "1.0.8" << "1.1.0" << -1;
        // The empty part between the dots counts as 0, so "1..2" reads as 1.0.2.
        QTest::newRow("empty part") << "1..2" << "1.0.2" << 0;
        QTest::newRow("leading zeros") << "1.010" << "1.10" << 0;
        // These parts do not fit in 64 bits and differ only in their last digit, so a conversion
        // to an integer or a double would lose the order.
        QTest::newRow("huge part, no overflow") << "1.99999999999999999999999" << "1.99999999999999999999998" << 1;
        QTest::newRow("empty text") << "" << "0.0.0" << 0;
    }
    void versions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int c = compareVersions(a, b);
        // Reduces the result to its sign, since only that is compared: -7 would give 0 - 1 = -1.
        // Swapping the arguments below must turn the sign round.
        QCOMPARE((c > 0) - (c < 0), sign);
        const int r = compareVersions(b, a);
        QCOMPARE((r > 0) - (r < 0), -sign);
    }

    void defaults()
    {
        // An empty object is a valid manifest: checks stay on and there is simply no release.
        const UpdateManifest m = UpdateManifest::parse("{}");
        QVERIFY(m.updateCheck);
        QVERIFY(m.settings.checkOnStart && m.settings.showReleaseNotes && m.settings.allowSkip);
        QCOMPARE(m.settings.cacheDurationMinutes, 60);
        QVERIFY(m.releases.empty());

        // An empty platform object, unlike a missing one, does give a release, filled with the
        // defaults below.
        const UpdateManifest r = UpdateManifest::fromJson(Json{{"linux", Json::object()}});
        const PlatformRelease *linux = r.release(QStringLiteral("linux"));
        QVERIFY(linux);
        QVERIFY(linux->enabled);
        QCOMPARE(linux->latestVersion, QStringLiteral("0.0.0"));
        QVERIFY(!linux->minVersion);
        QVERIFY(!linux->forceUpdate);
        QCOMPARE(linux->downloadType, QStringLiteral("store"));
        QVERIFY(!linux->isDirect());
        QVERIFY(linux->downloadUrl.isEmpty());
        QVERIFY(linux->releaseNotes.isEmpty());
        QVERIFY(!linux->fileSize && !linux->fileName && !linux->validDigest());
    }

    // Conversion depends on the member. Versions accept numbers, and the size and the cache
    // duration accept numbers written as text, but flags follow real booleans only, so "true" does
    // not force an update.
    void membersOfOtherTypes()
    {
        const Json linux = {{"enabled", "no"}, {"latest_version", 2}, {"min_version", 1.5}, {"force_update", "true"},
                            {"release_notes", Json::array({"one", 2, Json{{"x", 1}}})},
                            {"download", {{"type", "direct"}, {"url", 5}}},
                            {"file", {{"name", "a.deb"}, {"size", "1024"}, {"sha256", 12}}}};
        const UpdateManifest m = UpdateManifest::fromJson(Json{
            {"app", {{"update_check", "false"}}},
            {"settings", {{"check_on_start", 0}, {"show_release_notes", nullptr}, {"allow_skip", false},
                          {"cache_duration_minutes", "15"}}},
            {"windows", "not an object"},
            {"linux", linux}});
        QVERIFY(m.updateCheck); // only false turns checks off
        QVERIFY(m.settings.checkOnStart);
        QVERIFY(m.settings.showReleaseNotes);
        QVERIFY(!m.settings.allowSkip);
        QCOMPARE(m.settings.cacheDurationMinutes, 15);
        // A platform that is not an object is left out, without spoiling the others.
        QVERIFY(!m.release(QStringLiteral("windows")));
        const PlatformRelease *r = m.release(QStringLiteral("linux"));
        QVERIFY(r);
        QVERIFY(r->enabled);
        QCOMPARE(r->latestVersion, QStringLiteral("2"));
        QCOMPARE(r->minVersion.value(), QStringLiteral("1.5"));
        QVERIFY(!r->forceUpdate);
        // Notes that are not text are kept as their JSON text, so the number 2 becomes "2" and the
        // object its compact form.
        QCOMPARE(r->releaseNotes, (QStringList{QStringLiteral("one"), QStringLiteral("2"), QStringLiteral("{\"x\":1}")}));
        QVERIFY(r->isDirect());
        // The number 5 is not turned into an address, although versions are converted; the release
        // stays direct but has no URL.
        QVERIFY(r->downloadUrl.isEmpty());
        QCOMPARE(r->fileSize.value(), 1024);
        QVERIFY(!r->sha256);
    }

    void cacheDurationBounds_data()
    {
        // Holds raw JSON that is pasted into the document, so the quotes inside a row decide
        // whether the value arrives as text or as a number.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("minutes");
        QTest::newRow("integer") << QByteArray("30") << 30;
        // Spaces around the number are ignored: " 15 " gives 15.
        QTest::newRow("text") << QByteArray("\" 15 \"") << 15;
        QTest::newRow("not a number") << QByteArray("\"soon\"") << 60;
        QTest::newRow("zero would check without pause") << QByteArray("0") << 1;
        // Values below the range are raised to 1 and values above it are lowered to the maximum.
        // The default of 60 is kept for what is not a number at all.
        QTest::newRow("negative") << QByteArray("-5") << 1;
        QTest::newRow("beyond the timer") << QByteArray("99999999") << UpdateSettings::maxCacheMinutes;
    }
    void cacheDurationBounds()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, minutes);
        const UpdateManifest m = UpdateManifest::parse("{\"settings\": {\"cache_duration_minutes\": " + value + "}}");
        QCOMPARE(m.settings.cacheDurationMinutes, minutes);
    }

    void digest_data()
    {
        QTest::addColumn<QString>("sha");
        QTest::addColumn<QString>("valid");
        // "ab" 32 times gives the 64 digits of a SHA-256 value.
        const QString good = QStringLiteral("ab").repeated(32);
        QTest::newRow("64 hex") << good << good;
        // Upper case is accepted but comes back in lower case, so it can be compared with a
        // computed digest as text.
        QTest::newRow("upper case") << good.toUpper() << good;
        QTest::newRow("63 characters") << good.left(63) << QString();
        QTest::newRow("65 characters") << good + QStringLiteral("a") << QString();
        QTest::newRow("not hex") << QStringLiteral("g").repeated(64) << QString();
        // Digests are not trimmed, unlike the cache duration: the leading space makes 65
        // characters and the value is refused.
        QTest::newRow("spaces around") << QStringLiteral(" ") + good << QString();
    }
    void digest()
    {
        QFETCH(QString, sha);
        QFETCH(QString, valid);
        PlatformRelease r;
        r.sha256 = sha;
        // A refused digest is an empty optional, which value_or() turns into the empty text those
        // rows expect.
        QCOMPARE(r.validDigest().value_or(QString()), valid);
    }

    void outsideInputLimits()
    {
        // Valid JSON, but the top level has to be an object.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, UpdateManifest::parse("[1, 2]"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, UpdateManifest::parse("{\"linux\": "));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, UpdateManifest::parse(QByteArray(300, '[') + QByteArray(300, ']')));
        // Otherwise a valid object: the padding alone has maxBytes characters and the 11 around it
        // take the document over the limit.
        QByteArray big = "{\"pad\": \"" + QByteArray(UpdateManifest::maxBytes, 'x') + "\"}";
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, UpdateManifest::parse(big));
        // Bytes that are not UTF-8 fail the same way; a size no integer holds counts as none.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, UpdateManifest::parse("{\"linux\": {\"latest_version\": \"\xff\xfe\"}}"));
        // 1e300 is a valid JSON number, so the document is accepted and only the size is dropped.
        const UpdateManifest m = UpdateManifest::parse("{\"linux\": {\"file\": {\"size\": 1e300}}}");
        QVERIFY(!m.release(QStringLiteral("linux"))->fileSize);
    }

    void shownTextsAreNeutralised()
    {
        // A right-to-left override would show "exe.gpj" reversed, and reorder the rest
        // of the dialog; a C1 control (CSI) or a line break has no place on one line.
        const Json j = {{"linux",
                         {{"latest_version", "2.0\u202e1"},
                          {"release_notes", Json::array({"fixes \u202etxt.exe\u202c done", "line\none\u009b2J", "\u2067x\u2069"})}}}};
        // dump() writes these characters as plain UTF-8 and not as escapes, so parse() meets them
        // the way a server would send them.
        const UpdateManifest m = UpdateManifest::parse(QByteArray::fromStdString(j.dump()));
        const PlatformRelease *r = m.release(QStringLiteral("linux"));
        QVERIFY(r);
        // Direction marks vanish without a trace, while a line break or C1 control becomes a
        // space: "line\none" turns into "line one", which keeps the words apart.
        QCOMPARE(r->latestVersion, QStringLiteral("2.01"));
        QCOMPARE(r->releaseNotes, (QStringList{QStringLiteral("fixes txt.exe done"), QStringLiteral("line one 2J"),
                                               QStringLiteral("x")}));
    }

    // The name's last part is used first, then the last part of the address, and finally a fixed
    // name. ".." and "/" leave nothing usable and so move on to the next choice.
    void installerNameStaysInItsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "abrinak-1.1.0.deb" << "https://x/y.deb" << "abrinak-1.1.0.deb";
        QTest::newRow("parent folder") << "../x" << "https://x/y.deb" << "x";
        QTest::newRow("absolute") << "/etc/passwd" << "https://x/y.deb" << "passwd";
        // Backslashes separate folders too, even where the system itself would allow them in a
        // file name.
        QTest::newRow("backslashes") << "..\\..\\evil.exe" << "https://x/y.deb" << "evil.exe";
        QTest::newRow("only dots") << ".." << "https://x/d/setup.exe" << "setup.exe";
        // The query is not part of the name: "setup.exe?v=2" gives "setup.exe".
        QTest::newRow("no name: address") << QString() << "https://x/d/setup.exe?v=2" << "setup.exe";
        QTest::newRow("nothing usable") << "/" << "https://x/" << "abrinak-update";
    }
    void installerNameStaysInItsFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, url);
        QFETCH(QString, file);
        PlatformRelease r;
        // A null text leaves the optional unset, as in a manifest without a name, which differs
        // from a name that is present but unusable.
        if (!name.isNull())
            r.fileName = name;
        r.downloadUrl = url;
        QCOMPARE(installerFileName(r), file);
    }
};

QTEST_GUILESS_MAIN(TestUpdateManifest)
#include "test_update_manifest.moc"
