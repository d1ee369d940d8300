// "Ayuda": which address is opened, which are refused, and where the page that
// ships with the program is found.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "commands.h"
#include "test_support.h"

using orvalia::ui::CommandOutcome;
using orvalia::ui::defaultHelpPageAddress;
using orvalia::ui::helpPageAddress;
using orvalia::ui::openHelpPage;
using orvalia::ui::programDataFolder;

namespace {

const QString kPage = QStringLiteral("Help/Quenda/Quenda.html");

// Every scheme a hostile or mistyped setting might use; none of these may be
// handed on unless the command accepts it.
const QStringList kSchemes = {
    QStringLiteral("http"), QStringLiteral("https"),      QStringLiteral("file"),
    QStringLiteral("ftp"),  QStringLiteral("javascript"), QStringLiteral("mailto"),
    QStringLiteral("cmd"),  QStringLiteral("c"),
};

bool touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("<html></html>") > 0;
}

}  // namespace

// Stands in for the desktop: receives every address that would reach a browser.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

class HelpPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void opensTheAddressOfTheSetting_data();
    void opensTheAddressOfTheSetting();
    void refusesAnythingButWebAndFileAddresses_data();
    void refusesAnythingButWebAndFileAddresses();
    void withoutASettingOpensTheShippedPage_data();
    void withoutASettingOpensTheShippedPage();
    void findsTheDataFolderBuiltAndInstalled();

private:
    void setAddress(const QVariant& value);

    QTemporaryDir settingsDir_;
    QTemporaryDir filesDir_;
    UrlCatcher catcher_;
};

void HelpPageTest::initTestCase() {
    // Settings of our own, never the user's.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(settingsDir_.isValid());
    QVERIFY(filesDir_.isValid());
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings::setPath(format, scope, settingsDir_.path());
        }
    }
    for (const QString& scheme : kSchemes) {
        QDesktopServices::setUrlHandler(scheme, &catcher_, "open");
    }
}

void HelpPageTest::cleanupTestCase() {
    for (const QString& scheme : kSchemes) QDesktopServices::unsetUrlHandler(scheme);
}

void HelpPageTest::init() { catcher_.urls.clear(); }

void HelpPageTest::setAddress(const QVariant& value) {
    QSettings settings(QStringLiteral("Orvalia"), QStringLiteral("Orvalia"));
    if (value.isValid()) {
        settings.setValue(QStringLiteral("helpPageAddress"), value);
    } else {
        settings.remove(QStringLiteral("helpPageAddress"));
    }
    settings.sync();
    QVERIFY(settings.fileName().startsWith(settingsDir_.path()));
}

void HelpPageTest::opensTheAddressOfTheSetting_data() {
    QTest::addColumn<QString>("address");
    const QString local = filesDir_.filePath(QStringLiteral("ayuda local/página.html"));
    QVERIFY(touch(local));
    QTest::newRow("https") << QStringLiteral(
        "https://ayuda.orvalia.example/Help/Quenda/Quenda.html?v=2#gumbel");
    QTest::newRow("http") << QStringLiteral("http://intranet.example:8080/Help/Quenda/Quenda.html");
    QTest::newRow("file") << QUrl::fromLocalFile(local).toString();
}

void HelpPageTest::opensTheAddressOfTheSetting() {
    QFETCH(QString, address);
    setAddress(address);
    FakeDialogs dialogs;

    QCOMPARE(openHelpPage(dialogs, nullptr), CommandOutcome::Done);

    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(catcher_.urls.size(), 1);
    QCOMPARE(catcher_.urls[0].toString(), address);
}

void HelpPageTest::refusesAnythingButWebAndFileAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("shown");  // what the message must name
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)")
                            << QStringLiteral("javascript:alert(1)");
    QTest::newRow("ftp") << QStringLiteral("ftp://x") << QStringLiteral("ftp://x");
    QTest::newRow("command line") << QStringLiteral("cmd /c calc") << QStringLiteral("cmd /c calc");
    QTest::newRow("windows path") << QStringLiteral("C:\\Ayuda\\Quenda.html")
                                  << QStringLiteral("C:\\Ayuda\\Quenda.html");
    QTest::newRow("mail") << QStringLiteral("mailto:ayuda@orvalia.example")
                          << QStringLiteral("mailto:ayuda@orvalia.example");
    QTest::newRow("web without host") << QStringLiteral("https://") << QStringLiteral("https://");
    QTest::newRow("missing local page")
        << QUrl::fromLocalFile(filesDir_.filePath(QStringLiteral("no/existe.html"))).toString()
        << filesDir_.filePath(QStringLiteral("no/existe.html"));
}

void HelpPageTest::refusesAnythingButWebAndFileAddresses() {
    QFETCH(QString, address);
    QFETCH(QString, shown);
    setAddress(address);
    FakeDialogs dialogs;

    QCOMPARE(openHelpPage(dialogs, nullptr), CommandOutcome::Failed);

    QVERIFY(catcher_.urls.isEmpty());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messageIcons[0], QMessageBox::Warning);
    QVERIFY2(dialogs.messages[0].contains(shown), qPrintable(dialogs.messages[0]));
}

void HelpPageTest::withoutASettingOpensTheShippedPage_data() {
    QTest::addColumn<QVariant>("setting");
    QTest::newRow("absent") << QVariant();
    QTest::newRow("empty") << QVariant(QString());
    QTest::newRow("blank") << QVariant(QStringLiteral("  "));
}

void HelpPageTest::withoutASettingOpensTheShippedPage() {
    QFETCH(QVariant, setting);
    setAddress(setting);

    const QUrl address = helpPageAddress();
    QCOMPARE(address, defaultHelpPageAddress());
    QVERIFY(address.isLocalFile());
    QVERIFY2(address.toLocalFile().endsWith(QLatin1Char('/') + kPage),
             qPrintable(address.toString()));
    // This test program lives beside the window's program in the build tree.
    QVERIFY2(QFile::exists(address.toLocalFile()), qPrintable(address.toLocalFile()));

    FakeDialogs dialogs;
    QCOMPARE(openHelpPage(dialogs, nullptr), CommandOutcome::Done);
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(catcher_.urls, QList<QUrl>{address});
}

void HelpPageTest::findsTheDataFolderBuiltAndInstalled() {
    const QString built = QDir::cleanPath(QStringLiteral(ORVALIA_BUILD_UI_DIR));
    QVERIFY(QFile::exists(QDir(built).filePath(kPage)));
    QCOMPARE(programDataFolder(built), built);

    // An installed tree: <prefix>/<bindir>/orvalia and <prefix>/<datadir>/orvalia/...
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString bin = prefix.filePath(QStringLiteral(ORVALIA_INSTALL_BINDIR));
    const QString data = prefix.filePath(QStringLiteral(ORVALIA_INSTALL_DATADIR "/orvalia"));
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(touch(QDir(data).filePath(kPage)));
    QCOMPARE(programDataFolder(bin), QDir::cleanPath(data));
}

ORVALIA_COMMANDS_TEST_MAIN(HelpPageTest)
#include "tst_help_page.moc"
