// "Guardar": the report file's bytes, replacing a file, failures that must leave
// nothing half-written, cancelling, and the name the dialog starts with.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "commands.h"
#include "orvalia/analysis.h"
#include "test_support.h"
#include "unprivileged.h"

using orvalia::GridTexts;
using orvalia::ui::CommandOutcome;
using orvalia::ui::saveReport;

Q_DECLARE_METATYPE(orvalia::GridTexts)

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

GridTexts analysedGrid(char separator) {
    const auto result = orvalia::analyzeFile(ORVALIA_COMMANDS_TEST_DATA "/annual_maxima.txt");
    if (!result) qFatal("fixture does not analyse: %s", orvalia::describe(result.error()).c_str());
    return orvalia::displayTexts(result.value(), separator).grid;
}

QByteArray expectedReport(const GridTexts& grid, char separator) {
    return QByteArray::fromStdString(orvalia::buildReport(grid, separator));
}

}  // namespace

class SaveReportTest : public QObject {
    Q_OBJECT

private slots:
    void writesTheReportAsTyped_data();
    void writesTheReportAsTyped();
    void replacesAnExistingFileWhole();
    void failureLeavesNothingHalfDone_data();
    void failureLeavesNothingHalfDone();
    void cancelWritesNothing();
    void dataFileIsNeverReplaced_data();
    void dataFileIsNeverReplaced();
    void targetThatIsNotARegularFileIsRefused_data();
    void targetThatIsNotARegularFileIsRefused();
    void readOnlyFileIsRefusedAndKept_data();
    void readOnlyFileIsRefusedAndKept();
    void rootKeepsTheOwnerOfAReplacedFile();
    void symbolicLinkIsWrittenThroughAndKept();
    void savingTwiceGivesIdenticalFilesAndKeepsTheName();
};

void SaveReportTest::writesTheReportAsTyped_data() {
    QTest::addColumn<GridTexts>("grid");
    QTest::addColumn<char>("separator");
    QTest::addColumn<bool>("analysed");
    QTest::newRow("decimal point") << analysedGrid('.') << '.' << true;
    QTest::newRow("decimal comma") << analysedGrid(',') << ',' << true;
    QTest::newRow("before any analysis") << orvalia::emptyGridTexts() << '.' << false;
}

void SaveReportTest::writesTheReportAsTyped() {
    QFETCH(GridTexts, grid);
    QFETCH(char, separator);
    QFETCH(bool, analysed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Typed without an extension: used as typed, nothing added.
    const QString path = dir.filePath(QStringLiteral("informe"));
    FakeDialogs dialogs;
    dialogs.reportFile = path;
    QString lastName;

    QCOMPARE(saveReport(dialogs, nullptr, grid, separator, lastName), CommandOutcome::Done);
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("informe")});

    const QByteArray bytes = readAll(path);
    QCOMPARE(bytes, expectedReport(grid, separator));
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 11);
    QCOMPARE(bytes.count('\n'), 11);
    QCOMPARE(bytes.count('\r'), 11);
    QVERIFY(!bytes.contains('\t'));

    const QList<QByteArray> lines = QByteArray(bytes).replace("\r\n", "\n").chopped(1).split('\n');
    QCOMPARE(lines.size(), 11);
    for (int r = 0; r < orvalia::kPeriodCount; ++r) {
        const QByteArray& row = lines[2 + r];
        const QByteArray period = QByteArray::fromStdString(grid.tr[r]);
        QCOMPARE(row.left(14), QByteArray(14, ' '));
        QCOMPARE(row.mid(14, period.size()), period);
        if (!analysed) continue;
        // Every fixture value is above 1, so each grid text reappears unchanged at
        // the start of its 14-column zone.
        const std::string* cells[] = {&grid.gumbel[r], &grid.lpiii[r], &grid.sqrt[r],
                                      &grid.media[r]};
        for (int c = 0; c < 4; ++c) {
            const QByteArray cell = QByteArray::fromStdString(*cells[c]);
            QVERIFY2(cell.contains(separator), cell.constData());
            QCOMPARE(row.mid(28 + 14 * c, cell.size()), cell);
        }
        QVERIFY(!row.contains(separator == ',' ? '.' : ','));
    }
}

void SaveReportTest::replacesAnExistingFileWhole() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("resultados.txt"));
    QVERIFY(writeFile(path, QByteArray(5000, 'x')));

    FakeDialogs dialogs;
    dialogs.reportFile = path;
    QString lastName;
    const GridTexts grid = analysedGrid('.');
    QCOMPARE(saveReport(dialogs, nullptr, grid, '.', lastName), CommandOutcome::Done);

    QCOMPARE(readAll(path), expectedReport(grid, '.'));
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("resultados.txt")});
}

void SaveReportTest::failureLeavesNothingHalfDone_data() {
    QTest::addColumn<QString>("target");  // relative to the test folder
    QTest::addColumn<QString>("says");    // the end of the message, where it is pinned
    QTest::newRow("folder that does not exist")
        << QStringLiteral("falta/informe.txt") << QStringLiteral("/falta» no existe.");
    QTest::newRow("a folder as the file") << QStringLiteral("carpeta") << QString();
    QTest::newRow("below an existing report")
        << QStringLiteral("anterior.txt/informe.txt")
        << QStringLiteral("/anterior.txt» no es una carpeta.");
}

void SaveReportTest::failureLeavesNothingHalfDone() {
    QFETCH(QString, target);
    QFETCH(QString, says);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("carpeta")));
    const QByteArray folderContent = "guardado antes\r\n";
    QVERIFY(writeFile(dir.filePath(QStringLiteral("carpeta/dentro.txt")), folderContent));
    const QByteArray oldReport = "un informe anterior\r\n";
    QVERIFY(writeFile(dir.filePath(QStringLiteral("anterior.txt")), oldReport));
    const auto listing = [&dir] {
        QStringList all;
        QDir top(dir.path());
        for (const QString& name :
             top.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            all << name;
            if (QFileInfo(top.filePath(name)).isDir()) {
                for (const QString& inner :
                     QDir(top.filePath(name))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
                    all << name + QLatin1Char('/') + inner;
                }
            }
        }
        return all;
    };
    const QStringList before = listing();

    FakeDialogs dialogs;
    dialogs.reportFile = dir.filePath(target);
    QString lastName;
    QCOMPARE(saveReport(dialogs, nullptr, analysedGrid('.'), '.', lastName),
             CommandOutcome::Failed);

    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(!dialogs.messages[0].trimmed().isEmpty());
    if (!says.isEmpty())
        QVERIFY2(dialogs.messages[0].contains(says), qPrintable(dialogs.messages[0]));
    QCOMPARE(dialogs.messageIcons[0], QMessageBox::NoIcon);
    QCOMPARE(listing(), before);  // no temporary file left anywhere
    QCOMPARE(readAll(dir.filePath(QStringLiteral("anterior.txt"))), oldReport);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("carpeta/dentro.txt"))), folderContent);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("carpeta"))).isDir());
}

void SaveReportTest::cancelWritesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    FakeDialogs dialogs;  // answers with a cancel
    QString lastName = dir.filePath(QStringLiteral("antes.txt"));

    QCOMPARE(saveReport(dialogs, nullptr, analysedGrid('.'), '.', lastName),
             CommandOutcome::Cancelled);

    QCOMPARE(dialogs.reportStartNames, QStringList{dir.filePath(QStringLiteral("antes.txt"))});
    QCOMPARE(lastName, dir.filePath(QStringLiteral("antes.txt")));
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void SaveReportTest::dataFileIsNeverReplaced_data() {
    // How the chosen name reaches the data file, and whether it is the data file.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("isTheDataFile");
    QTest::newRow("the same name") << QStringLiteral("same") << true;
    QTest::newRow("a symbolic link to it") << QStringLiteral("symlink") << true;
    QTest::newRow("a hard link to it") << QStringLiteral("hardlink") << true;
    QTest::newRow("a copy of it") << QStringLiteral("copy") << false;
}

void SaveReportTest::dataFileIsNeverReplaced() {
    QFETCH(QString, how);
    QFETCH(bool, isTheDataFile);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("caudales.txt"));
    const QByteArray values =
        readAll(QStringLiteral(ORVALIA_COMMANDS_TEST_DATA "/annual_maxima.txt"));
    QVERIFY(!values.isEmpty());
    QVERIFY(writeFile(data, values));
    const QString other = dir.filePath(QStringLiteral("otro.txt"));
    const QByteArray dataName = QFile::encodeName(data);
    const QByteArray otherName = QFile::encodeName(other);
    if (how == QLatin1String("symlink")) QCOMPARE(::symlink("caudales.txt", otherName), 0);
    if (how == QLatin1String("hardlink")) QCOMPARE(::link(dataName, otherName), 0);
    if (how == QLatin1String("copy")) QVERIFY(writeFile(other, values));
    const QString chosen = how == QLatin1String("same") ? data : other;

    FakeDialogs dialogs;
    dialogs.reportFile = chosen;
    const QString before = dir.filePath(QStringLiteral("informe-anterior.txt"));
    QString lastName = before;
    const GridTexts grid = analysedGrid('.');
    const CommandOutcome outcome = saveReport(dialogs, nullptr, grid, '.', lastName, dataName);

    if (isTheDataFile) {
        QCOMPARE(outcome, CommandOutcome::Failed);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages[0].contains(QStringLiteral("es el archivo de datos")),
                 qPrintable(dialogs.messages[0]));
        QCOMPARE(readAll(data), values);
        QCOMPARE(lastName, before);  // the dialog starts as it did
    } else {
        // Any other existing file is replaced without a question.
        QCOMPARE(outcome, CommandOutcome::Done);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(readAll(other), expectedReport(grid, '.'));
        QCOMPARE(readAll(data), values);
        QCOMPARE(lastName, other);
    }
    QCOMPARE(dialogs.reportFileAsked, 1);
    QVERIFY(QFileInfo(chosen).exists());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
             how == QLatin1String("same") ? 1 : 2);  // no temporary left
}

void SaveReportTest::targetThatIsNotARegularFileIsRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("FIFO through a link") << QStringLiteral("fifo-link");
    QTest::newRow("device node") << QStringLiteral("device");
}

void SaveReportTest::targetThatIsNotARegularFileIsRefused() {
    // Renaming a new file over the name would swap the node for a regular file.
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString node = dir.filePath(QStringLiteral("nodo"));
    const QByteArray nodeName = QFile::encodeName(node);
    if (kind == QLatin1String("device")) {
        // A null device of the test's own (major 1, minor 3), which only root may make.
        if (::mknod(nodeName, S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP("device nodes can only be made by root");
    } else {
        QCOMPARE(::mkfifo(nodeName, 0666), 0);
    }
    QString chosen = node;
    if (kind == QLatin1String("fifo-link")) {
        chosen = dir.filePath(QStringLiteral("enlace.txt"));
        QCOMPARE(::symlink("nodo", QFile::encodeName(chosen)), 0);
    }
    struct stat before {};
    QCOMPARE(::stat(nodeName, &before), 0);

    FakeDialogs dialogs;
    dialogs.reportFile = chosen;
    QString lastName;
    QCOMPARE(saveReport(dialogs, nullptr, analysedGrid('.'), '.', lastName),
             CommandOutcome::Failed);

    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.messages[0].contains(QStringLiteral("no es un archivo normal")),
             qPrintable(dialogs.messages[0]));
    struct stat after {};
    QCOMPARE(::lstat(nodeName, &after), 0);
    QCOMPARE(after.st_mode, before.st_mode);  // still the same kind of node
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                 .size(),
             kind == QLatin1String("fifo-link") ? 2 : 1);
}

void SaveReportTest::readOnlyFileIsRefusedAndKept_data() {
    // Root may write any file, but the mode says that this one is not to be written.
    QTest::addColumn<bool>("unprivileged");
    QTest::newRow("this user (root in a container)") << false;
    QTest::newRow("a user without privileges") << true;
}

void SaveReportTest::readOnlyFileIsRefusedAndKept() {
    // Refused even where the folder would allow renaming over it (orvalia-cli
    // --report does the same).
    QFETCH(bool, unprivileged);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther | QFileDevice::ExeOther));
    const QString path = dir.filePath(QStringLiteral("informe.txt"));
    const QByteArray kept = "un informe que se guarda\r\n";
    QVERIFY(writeFile(path, kept));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadOther));

    const GridTexts grid = analysedGrid('.');
    const auto save = [&] {
        FakeDialogs dialogs;
        dialogs.reportFile = path;
        QString lastName;
        const CommandOutcome outcome = saveReport(dialogs, nullptr, grid, '.', lastName);
        return std::string(outcome == CommandOutcome::Failed ? "failed" : "not failed") + " " +
               dialogs.messages.join(QLatin1Char('|')).toStdString();
    };
    const auto said =
        unprivileged ? testsupport::asUnprivilegedUser(save) : std::optional<std::string>(save());
    QVERIFY(said.has_value());
    QCOMPARE(
        QString::fromStdString(*said),
        QStringLiteral("failed El archivo «%1» es de solo lectura: no se reemplaza.").arg(path));
    QCOMPARE(readAll(path), kept);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("informe.txt")});
}

void SaveReportTest::rootKeepsTheOwnerOfAReplacedFile() {
    if (::geteuid() != 0) QSKIP("only root may give a file to another user");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("de-otro.txt"));
    QVERIFY(writeFile(path, "de otro usuario\r\n"));
    const QByteArray name = QFile::encodeName(path);
    constexpr uid_t kNobody = 65534;
    QCOMPARE(::chown(name, kNobody, kNobody), 0);
    QCOMPARE(::chmod(name, 0640), 0);

    FakeDialogs dialogs;
    dialogs.reportFile = path;
    QString lastName;
    const GridTexts grid = analysedGrid('.');
    QCOMPARE(saveReport(dialogs, nullptr, grid, '.', lastName), CommandOutcome::Done);

    QCOMPARE(readAll(path), expectedReport(grid, '.'));
    struct stat after {};
    QCOMPARE(::stat(name, &after), 0);
    QCOMPARE(after.st_uid, kNobody);
    QCOMPARE(after.st_gid, static_cast<gid_t>(kNobody));
    QCOMPARE(after.st_mode & 07777, static_cast<mode_t>(0640));
}

void SaveReportTest::symbolicLinkIsWrittenThroughAndKept() {
    // The file a link points to is replaced and the link stays, as with orvalia-cli
    // --report; a link to a file not yet there creates it.
    namespace fs = std::filesystem;
    for (const bool fileExists : {true, false}) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const fs::path top = QFile::encodeName(dir.path()).toStdString();
        fs::create_directory(top / "informes");
        if (fileExists) QVERIFY(writeFile(dir.filePath(QStringLiteral("informes/real.txt")), "x"));
        fs::create_symlink("informes/real.txt", top / "enlace.txt");

        FakeDialogs dialogs;
        dialogs.reportFile = dir.filePath(QStringLiteral("enlace.txt"));
        QString lastName;
        const GridTexts grid = analysedGrid('.');
        QCOMPARE(saveReport(dialogs, nullptr, grid, '.', lastName), CommandOutcome::Done);
        QVERIFY(fs::is_symlink(top / "enlace.txt"));
        QCOMPARE(readAll(dir.filePath(QStringLiteral("informes/real.txt"))),
                 expectedReport(grid, '.'));
        QCOMPARE(
            QDir(dir.filePath(QStringLiteral("informes"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("real.txt")});
    }
}

void SaveReportTest::savingTwiceGivesIdenticalFilesAndKeepsTheName() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("primero.txt"));
    const QString second = dir.filePath(QStringLiteral("segundo.txt"));
    const GridTexts grid = analysedGrid(',');
    FakeDialogs dialogs;
    QString lastName;

    dialogs.reportFile = first;
    QCOMPARE(saveReport(dialogs, nullptr, grid, ',', lastName), CommandOutcome::Done);
    QCOMPARE(lastName, first);
    dialogs.reportFile = second;
    QCOMPARE(saveReport(dialogs, nullptr, grid, ',', lastName), CommandOutcome::Done);
    QCOMPARE(lastName, second);
    dialogs.reportFile.reset();
    QCOMPARE(saveReport(dialogs, nullptr, grid, ',', lastName), CommandOutcome::Cancelled);

    QCOMPARE(dialogs.reportStartNames, (QStringList{QString(), first, second}));
    QCOMPARE(readAll(first), readAll(second));
    QCOMPARE(readAll(first), expectedReport(grid, ','));
}

ORVALIA_COMMANDS_TEST_MAIN(SaveReportTest)
#include "tst_save_report.moc"
