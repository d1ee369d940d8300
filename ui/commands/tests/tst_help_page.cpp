// "Ayuda": which address is opened, which are refused, and where the page that
// ships with the program is found.
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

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
    void desktopHandlerDecision_data();
    void desktopHandlerDecision();
    void withoutABrowserThePageShowsInTheViewer_data();
    void withoutABrowserThePageShowsInTheViewer();
    void viewerShowsThePageAndItsPictures();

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

void HelpPageTest::desktopHandlerDecision_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opener");
    QTest::addColumn<QString>("browserVariable");
    QTest::addColumn<QString>("schemeDefault");  // for x-scheme-handler/https
    QTest::addColumn<QString>("htmlDefault");    // for text/html
    QTest::addColumn<bool>("fallbackBrowser");
    QTest::addColumn<bool>("handled");
    const QString web = QStringLiteral("https://ayuda.orvalia.example/Quenda.html");
    const QString page =
        QUrl::fromLocalFile(QStringLiteral("/usr/share/orvalia/Help/Quenda/Quenda.html"))
            .toString();
    const QString firefox = QStringLiteral("firefox-esr.desktop");
    QTest::newRow("no browser configured: web") << web << true << ""
                                                << ""
                                                << "" << false << false;
    QTest::newRow("no browser configured: page") << page << true << ""
                                                 << ""
                                                 << "" << false << false;
    QTest::newRow("no opener at all")
        << web << false << "firefox" << firefox << firefox << true << false;
    QTest::newRow("BROWSER set") << page << true << "w3m-desktop"
                                 << ""
                                 << "" << false << true;
    QTest::newRow("web default") << web << true << "" << firefox << "" << false << true;
    QTest::newRow("web default, page asked")
        << page << true << "" << firefox << "" << false << false;
    QTest::newRow("HTML default") << page << true << ""
                                  << "" << firefox << false << true;
    QTest::newRow("HTML default, web asked") << web << true << ""
                                             << "" << firefox << false << false;
    QTest::newRow("a browser installed") << web << true << ""
                                         << ""
                                         << "" << true << true;
}

void HelpPageTest::desktopHandlerDecision() {
    QFETCH(QString, address);
    QFETCH(bool, opener);
    QFETCH(QString, browserVariable);
    QFETCH(QString, schemeDefault);
    QFETCH(QString, htmlDefault);
    QFETCH(bool, fallbackBrowser);
    QFETCH(bool, handled);
    orvalia::ui::DesktopHandlers desktop;
    desktop.openerFound = opener;
    desktop.browserVariable = browserVariable;
    desktop.fallbackBrowserFound = fallbackBrowser;
    desktop.defaultFor = [&](const QString& mimeType) {
        if (mimeType == QLatin1String("x-scheme-handler/https")) return schemeDefault;
        if (mimeType == QLatin1String("text/html")) return htmlDefault;
        return QString();
    };
    QCOMPARE(orvalia::ui::desktopHasHandler(QUrl(address), desktop), handled);
}

void HelpPageTest::withoutABrowserThePageShowsInTheViewer_data() {
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QUrl>("shown");
    const QString local = filesDir_.filePath(QStringLiteral("otra ayuda/página.html"));
    QVERIFY(touch(local));
    QTest::newRow("shipped page") << QVariant() << defaultHelpPageAddress();
    // The program's viewer does not go on the network: the page that ships instead.
    QTest::newRow("web address") << QVariant(QStringLiteral("https://ayuda.orvalia.example/a.html"))
                                 << defaultHelpPageAddress();
    QTest::newRow("local page of the setting")
        << QVariant(QUrl::fromLocalFile(local).toString()) << QUrl::fromLocalFile(local);
}

void HelpPageTest::withoutABrowserThePageShowsInTheViewer() {
    QFETCH(QVariant, setting);
    QFETCH(QUrl, shown);
    setAddress(setting);
    FakeDialogs dialogs;
    dialogs.desktopOpens = false;

    QCOMPARE(openHelpPage(dialogs, nullptr), CommandOutcome::Done);

    QCOMPARE(dialogs.desktopAsked, QList<QUrl>{helpPageAddress()});
    QVERIFY(catcher_.urls.isEmpty());  // nothing handed to the desktop
    QCOMPARE(dialogs.viewerPages, QList<QUrl>{shown});
    QVERIFY(dialogs.messages.isEmpty());

    // With a browser the page goes to it, as before.
    dialogs.desktopOpens = true;
    dialogs.viewerPages.clear();
    QCOMPARE(openHelpPage(dialogs, nullptr), CommandOutcome::Done);
    QCOMPARE(catcher_.urls, QList<QUrl>{helpPageAddress()});
    QVERIFY(dialogs.viewerPages.isEmpty());
}

void HelpPageTest::viewerShowsThePageAndItsPictures() {
    setAddress(QVariant());
    const QUrl page = defaultHelpPageAddress();
    QWidget window;
    QDialog* viewer = orvalia::ui::helpViewer(&window, page);
    QVERIFY(viewer != nullptr);
    QCOMPARE(viewer->objectName(), QStringLiteral("HelpViewer"));
    QVERIFY(viewer->windowTitle().startsWith(QStringLiteral("Ayuda de ")));
    auto* browser = viewer->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    QVERIFY(browser != nullptr);
    QCOMPARE(browser->source(), page);
    QVERIFY2(browser->documentTitle().startsWith(QStringLiteral("Ayuda de Orvalia")),
             qPrintable(browser->documentTitle()));
    const QString text = browser->toPlainText();
    QVERIFY(text.contains(QStringLiteral("El informe de resultados")));
    QVERIFY(!text.contains(QStringLiteral("<h2")));  // rendered, not shown as source
    auto* close = viewer->findChild<QPushButton*>();
    QVERIFY(close != nullptr);
    QCOMPARE(close->text(), QStringLiteral("Cerrar"));

    // The picture of the detailed window is found beside the page, and drawn no
    // wider than the viewer, once the viewer has its size.
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QTRY_VERIFY(browser->viewport()->width() > 600);
    QStringList pictures;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextImageFormat picture = it.fragment().charFormat().toImageFormat();
            if (!picture.isValid()) continue;
            pictures << picture.name();
            QVERIFY(picture.width() <= browser->viewport()->width());
            QVERIFY(picture.width() >= browser->viewport()->width() - 40);  // 1100 wide on the page
            const QVariant data =
                browser->document()->resource(QTextDocument::ImageResource, QUrl(picture.name()));
            QImage image = qvariant_cast<QImage>(data);
            if (image.isNull()) image = QImage::fromData(data.toByteArray());
            QVERIFY2(!image.isNull(), qPrintable(picture.name()));
        }
    }
    QCOMPARE(pictures, QStringList{QStringLiteral("detallado.png")});

    // A second showing uses the same viewer.
    QCOMPARE(orvalia::ui::helpViewer(&window, page), viewer);
    QCOMPARE(window.findChildren<QDialog*>().size(), 1);
    viewer->close();
}

ORVALIA_COMMANDS_TEST_MAIN(HelpPageTest)
#include "tst_help_page.moc"
