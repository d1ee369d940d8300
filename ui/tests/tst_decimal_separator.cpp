// The decimal separator that both programs write, decided by the core, against
// Qt's own locale data (CLDR's) for every locale Qt knows.
#include <QLocale>
#include <QSet>
#include <QtTest>
#include <optional>

#include "locale_separator.h"
#include "orvalia/numfmt.h"

namespace {

// QLocale's decimal point as the one byte the programs write: a separator that is
// not one ASCII character (the Arabic U+066B) is written as the point.
char qtSeparator(const QString& localeName) {
    const QString point = QLocale(localeName).decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

// Every locale Qt has, in the forms a locale name takes: language_TERRITORY (as
// LANG holds it, with and without a codeset and a modifier), with the script, the
// language with its script, and the language alone.
QStringList namesOfQtLocales() {
    QSet<QString> names;
    const auto all =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale& l : all) {
        if (l.language() == QLocale::C) continue;
        const QString language = QLocale::languageToCode(l.language());
        const QString script = QLocale::scriptToCode(l.script());
        const QString territory = QLocale::territoryToCode(l.territory());
        names << l.name() << l.name() + QStringLiteral(".UTF-8")
              << l.name() + QStringLiteral(".UTF-8@euro") << l.bcp47Name()
              << language + QLatin1Char('_') + script + QLatin1Char('_') + territory
              << language + QLatin1Char('_') + script << language;
    }
    return names.values();
}

}  // namespace

class DecimalSeparatorTest : public QObject {
    Q_OBJECT

private slots:
    void sameAsQtForEveryLocale();
    void sameAsQtForEveryLanguageInEveryTerritory();
    void oldCodesAndNamesWithoutLocale();
    void windowFollowsTheEnvironmentLikeTheTool();
};

void DecimalSeparatorTest::sameAsQtForEveryLocale() {
    const QStringList names = namesOfQtLocales();
    QVERIFY(names.size() > 2000);
    QStringList wrong;
    for (const QString& name : names)
        if (orvalia::decimalSeparatorForLocale(name.toStdString()) != qtSeparator(name))
            wrong << name;
    wrong.sort();
    QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) +
                                         QStringLiteral(" differ: ") + wrong.join(' ')));
    // Among them, the locales whose territory writes otherwise than the language.
    QCOMPARE(orvalia::decimalSeparatorForLocale("es_419.UTF-8"), '.');
    QCOMPARE(orvalia::decimalSeparatorForLocale("es_CU"), '.');
    QCOMPARE(orvalia::decimalSeparatorForLocale("en_DK.UTF-8"), ',');
}

void DecimalSeparatorTest::sameAsQtForEveryLanguageInEveryTerritory() {
    // A territory without a locale of the language takes the language's default,
    // in Qt and in the core (de_US writes as de_DE).
    QSet<QString> languages;
    for (const QLocale& l :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory))
        if (l.language() != QLocale::C) languages << QLocale::languageToCode(l.language());
    QStringList territories;
    for (int t = 1; t <= int(QLocale::LastTerritory); ++t) {
        const QString code = QLocale::territoryToCode(QLocale::Territory(t));
        if (!code.isEmpty()) territories << code;
    }
    QVERIFY(territories.size() > 250);
    QStringList wrong;
    for (const QString& language : languages)
        for (const QString& territory : territories) {
            const QString name = language + QLatin1Char('_') + territory;
            if (orvalia::decimalSeparatorForLocale(name.toStdString()) != qtSeparator(name))
                wrong << name;
        }
    QVERIFY2(wrong.isEmpty(), qPrintable(QString::number(wrong.size()) +
                                         QStringLiteral(" differ: ") + wrong.join(' ')));
}

void DecimalSeparatorTest::oldCodesAndNamesWithoutLocale() {
    for (const char* name :
         {"no_NO.UTF-8", "in_ID", "sh_RS",      "mo_MD",      "iw_IL",      "tl_PH",
          "ji",          "nb_NO", "de_de",      "ES_es",      "es-MX",      "sr_RS@latin",
          "C",           "POSIX", "C.UTF-8",    "",           "xx_YY",      "espanol",
          "e",           "es_E",  "ff_Adlm_XX", "uz_Latn_AF", "uz_Arab_UZ", "az_Latn_IR",
          "ar_Arab_DZ"})
        QVERIFY2(orvalia::decimalSeparatorForLocale(name) == qtSeparator(QString::fromLatin1(name)),
                 name);
}

void DecimalSeparatorTest::windowFollowsTheEnvironmentLikeTheTool() {
    const char* const variables[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    QList<std::optional<QByteArray>> saved;
    for (const char* v : variables)
        saved << (qEnvironmentVariableIsSet(v) ? std::optional<QByteArray>(qgetenv(v))
                                               : std::nullopt);
    struct Case {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        const char* governing;
    };
    const Case cases[] = {
        {"", "", "es_419.UTF-8", "es_419"},
        {"", "en_DK.UTF-8", "es_419.UTF-8", "en_DK"},
        {"es_CU", "de_DE", "es_ES.UTF-8", "es_CU"},
        {"", "", "es_ES.UTF-8", "es_ES"},
        {"C", "es_ES", "es_ES", "C"},
    };
    for (const Case& c : cases) {
        qputenv("LC_ALL", c.lcAll);
        qputenv("LC_NUMERIC", c.lcNumeric);
        qputenv("LANG", c.lang);
        QCOMPARE(orvalia::ui::localeDecimalSeparator(),
                 qtSeparator(QString::fromLatin1(c.governing)));
    }
    for (int i = 0; i < 3; ++i)
        saved[i] ? qputenv(variables[i], *saved[i]) : qunsetenv(variables[i]);
}

QTEST_GUILESS_MAIN(DecimalSeparatorTest)
#include "tst_decimal_separator.moc"
