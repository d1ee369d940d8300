#include "import_dialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <array>

namespace orvalia::ui {

namespace {

// The columns are told from the first lines: this much of the file is looked at.
constexpr qsizetype kLookedAtBytes = 64 * 1024;

QByteArray firstBytes(const QByteArray& localPath) {
    const int fd = ::open(localPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    QByteArray bytes(kLookedAtBytes, '\0');
    qsizetype size = 0;
    while (size < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + size, static_cast<size_t>(bytes.size() - size));
        if (n <= 0) break;
        size += n;
    }
    ::close(fd);
    bytes.truncate(size);
    return bytes;
}

// The separator of a line's columns, as the reader picks it: ';', else a tab, else
// blanks, else ','; a null character for a single field.
QChar separatorOf(const QString& line) {
    const QString t = line.trimmed();
    for (const QChar c : {QChar(u';'), QChar(u'\t'), QChar(u' '), QChar(u',')})
        if (t.contains(c)) return c;
    return QChar();
}

// The fields of a line, each without the blanks and the double quotes around it;
// blanks and tabs in runs count as one.
QStringList fieldsOf(const QString& line, QChar separator) {
    const QString t = line.trimmed();
    QStringList fields;
    if (separator.isNull())
        fields << t;
    else if (separator == u' ' || separator == u'\t')
        fields = t.split(QRegularExpression(QStringLiteral("[ \\t]+")));
    else
        fields = t.split(separator);
    for (QString& field : fields) {
        field = field.trimmed();
        if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
            field = field.mid(1, field.size() - 2).trimmed();
    }
    return fields;
}

bool looksLikeDate(const QString& field) {
    static const QRegularExpression date(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}|\\d{1,2}/\\d{1,2}/\\d{4})([ T].*)?$"));
    return date.match(field).hasMatch();
}

bool looksLikeTime(const QString& field) {
    static const QRegularExpression time(
        QStringLiteral("^\\d{1,2}:\\d{2}(:\\d{2}([.,]\\d*)?)?Z?$"));
    return time.match(field).hasMatch();
}

bool looksLikeNumber(const QString& field) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)([eEdD][+-]?\\d+)?$"));
    return number.match(field).hasMatch();
}

// A header names its columns: none of its fields starts as a number or a date does.
bool isHeader(const QStringList& fields) {
    static const QRegularExpression numeric(QStringLiteral("^[+-]?[.,]?\\d"));
    for (const QString& field : fields)
        if (numeric.match(field).hasMatch()) return false;
    return true;
}

// A time in a column of its own after a date, with blanks between them, belongs to
// the date's column.
void joinTimes(QStringList& fields) {
    for (qsizetype i = 1; i < fields.size(); ++i) {
        if (looksLikeDate(fields[i - 1]) && looksLikeTime(fields[i])) {
            fields[i - 1] += u' ' + fields[i];
            fields.removeAt(i);
        }
    }
}

struct Month {
    int number;
    const char* name;
};
constexpr std::array<Month, 12> kMonths = {{{1, "Enero"},
                                            {2, "Febrero"},
                                            {3, "Marzo"},
                                            {4, "Abril"},
                                            {5, "Mayo"},
                                            {6, "Junio"},
                                            {7, "Julio"},
                                            {8, "Agosto"},
                                            {9, "Septiembre"},
                                            {10, "Octubre"},
                                            {11, "Noviembre"},
                                            {12, "Diciembre"}}};

// The entry of a column choice: the reader's own rule, or a column by its number.
void fillColumns(QComboBox* box, const FileColumns& columns) {
    box->addItem(QStringLiteral("Automática"), QString());
    for (qsizetype i = 0; i < columns.names.size(); ++i)
        box->addItem(columns.names[i], QString::number(i + 1));
}

// The entry of a chosen column: by its number, or by its name (any case).
int entryOf(const QComboBox* box, const FileColumns& columns, const std::string& chosen) {
    if (chosen.empty()) return 0;
    const QString text = QString::fromStdString(chosen).trimmed();
    const int byNumber = box->findData(text);
    if (byNumber >= 0) return byNumber;
    for (qsizetype i = 0; i < columns.names.size(); ++i)
        if (columns.names[i].compare(text, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

}  // namespace

std::optional<FileColumns> fileColumns(const QByteArray& localPath) {
    QByteArray bytes = firstBytes(localPath);
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // UTF-8, or else Latin-1, the usual code page of such files. Lines end at CR LF,
    // a lone CR or a lone LF; the last one may be cut short.
    if (bytes.size() == kLookedAtBytes) bytes.truncate(bytes.lastIndexOf('\n') + 1);
    QString text = QString::fromUtf8(bytes);
    if (text.contains(QChar::ReplacementCharacter)) text = QString::fromLatin1(bytes);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    FileColumns columns;
    QStringList first;
    QChar separator;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        if (first.isEmpty()) {
            separator = separatorOf(line);
            first = fieldsOf(line, separator);
            columns.firstLine = static_cast<int>(i) + 1;
            columns.named = isHeader(first);
            if (columns.named) {
                columns.names = first;
                continue;
            }
        }
        QStringList data = fieldsOf(line, separator);
        if (!columns.named || data.size() > columns.names.size()) joinTimes(data);
        if (!columns.named)
            for (qsizetype c = 0; c < data.size(); ++c)
                columns.names << QStringLiteral("Columna %1").arg(c + 1);
        for (qsizetype c = 0; c < data.size() && columns.dateColumn < 0; ++c)
            if (looksLikeDate(data[c])) columns.dateColumn = static_cast<int>(c);
        if (columns.dateColumn >= 0) {
            for (qsizetype c = columns.dateColumn + 1; c < data.size(); ++c) {
                if (looksLikeNumber(data[c])) {
                    columns.valueColumn = static_cast<int>(c);
                    break;
                }
            }
        }
        return columns;
    }
    return std::nullopt;
}

bool columnsUntold(const FileColumns& columns, const AnalysisError& error) {
    // A file the reader did not take for a series fails at its first line, a comment
    // before the header included.
    if (columns.dateColumn < 0 || error.line < 1 || error.line > columns.firstLine) return false;
    return columns.named || columns.dateColumn > 0;
}

ImportDialog::ImportDialog(const ImportRequest& request, QWidget* parent)
    : QDialog(parent), base_(request.options) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("Opciones de lectura"));
    auto* layout = new QVBoxLayout(this);
    if (!request.reason.isEmpty()) {
        auto* reason = new QLabel(
            request.reason + QStringLiteral("\n\nElija las columnas de la fecha y del valor."),
            this);
        reason->setObjectName(QStringLiteral("importReason"));
        reason->setTextFormat(Qt::PlainText);
        reason->setWordWrap(true);
        layout->addWidget(reason);
    }

    const FileColumns& columns = request.columns;
    dateColumn_ = new QComboBox(this);
    dateColumn_->setObjectName(QStringLiteral("dateColumnBox"));
    fillColumns(dateColumn_, columns);
    valueColumn_ = new QComboBox(this);
    valueColumn_->setObjectName(QStringLiteral("valueColumnBox"));
    fillColumns(valueColumn_, columns);
    if (!request.reason.isEmpty()) {
        // The reader could not tell them: the columns that hold a date and a number.
        dateColumn_->setCurrentIndex(columns.dateColumn + 1);
        valueColumn_->setCurrentIndex(columns.valueColumn + 1);
    }
    if (!base_.dateColumn.empty())
        dateColumn_->setCurrentIndex(entryOf(dateColumn_, columns, base_.dateColumn));
    if (!base_.valueColumn.empty())
        valueColumn_->setCurrentIndex(entryOf(valueColumn_, columns, base_.valueColumn));

    waterYearStart_ = new QComboBox(this);
    waterYearStart_->setObjectName(QStringLiteral("waterYearStartBox"));
    for (const Month& month : kMonths)
        waterYearStart_->addItem(QString::fromLatin1(month.name), month.number);
    waterYearStart_->setCurrentIndex(
        std::max(0, waterYearStart_->findData(base_.reduction.waterYearStart)));
    waterYearStart_->setToolTip(QStringLiteral("Enero: años naturales"));

    maxMissing_ = new QDoubleSpinBox(this);
    maxMissing_->setObjectName(QStringLiteral("maxMissingBox"));
    maxMissing_->setRange(0, 100);
    maxMissing_->setDecimals(1);
    maxMissing_->setSuffix(QStringLiteral(" %"));
    maxMissing_->setValue(base_.reduction.maxMissing * 100);

    missingCodes_ = new QLineEdit(this);
    missingCodes_->setObjectName(QStringLiteral("missingCodesEdit"));
    QStringList codes;
    for (const std::string& code : base_.missingCodes) codes << QString::fromStdString(code);
    missingCodes_->setText(codes.join(QStringLiteral(", ")));
    missingCodes_->setPlaceholderText(QStringLiteral("por ejemplo: -9999, -1"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Columna de la &fecha:"), dateColumn_);
    form->addRow(QStringLiteral("Columna del &valor:"), valueColumn_);
    form->addRow(QStringLiteral("El año hidrológico &empieza en:"), waterYearStart_);
    form->addRow(QStringLiteral("Máximo de días sin &dato en un año:"), maxMissing_);
    form->addRow(QStringLiteral("&Códigos de dato faltante:"), missingCodes_);
    layout->addLayout(form);
    auto* hint = new QLabel(
        QStringLiteral("Enero da años naturales. Un valor vacío, NA o - es siempre un dato "
                       "faltante; separe los códigos con comas."),
        this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

ReadOptions ImportDialog::readOptions() const {
    ReadOptions options = base_;
    options.dateColumn = dateColumn_->currentData().toString().toStdString();
    options.valueColumn = valueColumn_->currentData().toString().toStdString();
    options.reduction.waterYearStart = waterYearStart_->currentData().toInt();
    options.reduction.maxMissing = maxMissing_->value() / 100;
    options.missingCodes.clear();
    for (const QString& code : missingCodes_->text().split(u',')) {
        const QString trimmed = code.trimmed();
        if (!trimmed.isEmpty()) options.missingCodes.push_back(trimmed.toStdString());
    }
    return options;
}

}  // namespace orvalia::ui
