// The columns the import dialog offers, told from a file's first lines, and when a
// failed reading means that the reader could not tell the date or value column.
#include <QTemporaryDir>
#include <QTest>

#include "import_dialog.h"
#include "test_support.h"

using orvalia::ui::FileColumns;

class ImportColumnsTest : public QObject {
    Q_OBJECT
private slots:
    void columnsOfTheFirstLines_data();
    void columnsOfTheFirstLines();
    void unreadableOrEmptyFileHasNone();
};

void ImportColumnsTest::columnsOfTheFirstLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("firstLine");
    QTest::addColumn<int>("date");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("errorLine");  // of the reader's error
    QTest::addColumn<bool>("untold");
    const QStringList threeNames{QStringLiteral("estado"), QStringLiteral("dia"),
                                 QStringLiteral("medida")};
    // Comments and a blank line before the header; the names in quotes.
    const QByteArray named =
        "\xEF\xBB\xBF# estacion: X\r\n\r\n\"estado\";\"dia\";\"medida\"\r\n"
        "B;01/10/1990;10,5\r\n";
    QTest::newRow("header not told") << named << threeNames << true << 3 << 1 << 2 << 3 << true;
    QTest::newRow("comment before it") << named << threeNames << true << 3 << 1 << 2 << 1 << true;
    QTest::newRow("fault of a data line")
        << named << threeNames << true << 3 << 1 << 2 << 4 << false;
    QTest::newRow("fault of the whole file")
        << named << threeNames << true << 3 << 1 << 2 << 0 << false;
    // Without a header: the reader takes the date from the first column only.
    const QStringList threeNumbers{QStringLiteral("Columna 1"), QStringLiteral("Columna 2"),
                                   QStringLiteral("Columna 3")};
    QTest::newRow("date not first") << QByteArray("E085\t1999-10-01\t12.4\n") << threeNumbers
                                    << false << 1 << 1 << 2 << 1 << true;
    // A time after the date with a blank between belongs to the date's column.
    QTest::newRow("date and time first")
        << QByteArray("1999-10-01 00:15   3.5\n1999-10-01 00:30 4\n")
        << QStringList{QStringLiteral("Columna 1"), QStringLiteral("Columna 2")} << false << 1 << 0
        << 1 << 1 << false;
    QTest::newRow("Latin-1 header")
        << QByteArray(
               "estaci\xF3n;d\xED"
               "a;medida\nE1;01/10/1990;3\n")
        << QStringList{QStringLiteral("estación"), QStringLiteral("día"), QStringLiteral("medida")}
        << true << 1 << 1 << 2 << 1 << true;
    QTest::newRow("one value a line")
        << QByteArray("12.5\n13\n") << QStringList{QStringLiteral("Columna 1")} << false << 1 << -1
        << -1 << 1 << false;
    QTest::newRow("years and values")
        << QByteArray("anyo,caudal\n1960,1281.0\n")
        << QStringList{QStringLiteral("anyo"), QStringLiteral("caudal")} << true << 1 << -1 << -1
        << 1 << false;
}

void ImportColumnsTest::columnsOfTheFirstLines() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("datos.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();

    const std::optional<FileColumns> columns = orvalia::ui::fileColumns(QFile::encodeName(path));
    QVERIFY(columns.has_value());
    QTEST(columns->names, "names");
    QTEST(columns->named, "named");
    QTEST(columns->firstLine, "firstLine");
    QTEST(columns->dateColumn, "date");
    QTEST(columns->valueColumn, "value");
    QFETCH(int, errorLine);
    QTEST(orvalia::ui::columnsUntold(*columns, orvalia::AnalysisError{errorLine, "fallo"}),
          "untold");
}

void ImportColumnsTest::unreadableOrEmptyFileHasNone() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(!orvalia::ui::fileColumns(QFile::encodeName(folder.filePath("no-existe.csv"))));
    const QString path = folder.filePath(QStringLiteral("comentarios.csv"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("# solo un comentario\n\n") > 0);
    file.close();
    QVERIFY(!orvalia::ui::fileColumns(QFile::encodeName(path)));
}

ORVALIA_COMMANDS_TEST_MAIN(ImportColumnsTest)

#include "tst_import_columns.moc"
