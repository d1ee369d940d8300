#include "cli.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
#include <ostream>

#include "atomic_file.h"
#include "orvalia/analysis.h"
#include "orvalia/catalogue.h"
#include "orvalia/checks.h"
#include "orvalia/parallel.h"
#include "orvalia/version.h"
#include "output.h"

namespace orvalia::cli {

namespace {

constexpr const char* kUsageLine =
    "Uso: orvalia-cli [--format text|csv|json] [--report ARCHIVO] [--extended [OPCIONES]]\n"
    "                 [OPCIONES DE LECTURA] [--files-from LISTA] [--threads N]\n"
    "                 ARCHIVO_DE_DATOS...\n";

ParsedArgs usageError(std::string message) {
    ParsedArgs parsed;
    parsed.action = ParsedArgs::Action::UsageError;
    parsed.error = std::move(message);
    return parsed;
}

std::optional<Format> formatNamed(const std::string& name) {
    if (name == "text") return Format::Text;
    if (name == "csv") return Format::Csv;
    if (name == "json") return Format::Json;
    return std::nullopt;
}

std::string quoted(const std::string& text) { return "«" + text + "»"; }

// The most threads --threads takes: far more than any batch can keep busy.
constexpr int kMaxThreads = 1024;

// The options that tune the extended analysis; each takes a value.
bool isExtendedOption(const std::string& name) {
    return name == "--plotting-position" || name == "--confidence" || name == "--replicates" ||
           name == "--seed" || name == "--value" || name == "--limits" ||
           name == "--distributions" || name == "--split-year";
}

// A whole argument as a number of type T, with "." as the decimal point whatever the
// locale; an optional leading "+" is allowed.
template <typename T>
std::optional<T> numberArgument(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    T value{};
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

// The options that say how a daily series is read and reduced; each takes a value.
bool isReadingOption(const std::string& name) {
    return name == "--water-year-start" || name == "--max-missing" || name == "--keep-year" ||
           name == "--date-column" || name == "--value-column" || name == "--missing-code";
}

// Options that may be given more than once, each adding a value.
bool isRepeatable(const std::string& name) {
    return name == "--value" || name == "--keep-year" || name == "--missing-code";
}

// Takes one reading option's value; a Spanish message when it is not usable.
std::optional<std::string> takeReadingOption(const std::string& name, const std::string& value,
                                             ReadOptions& o) {
    if (name == "--water-year-start") {
        const auto month = numberArgument<int>(value);
        if (!month || *month < 1 || *month > 12)
            return "el mes de --water-year-start debe ser un entero de 1 (enero: años "
                   "naturales) a 12, y se indicó " +
                   quoted(value) + ".";
        o.reduction.waterYearStart = *month;
    } else if (name == "--max-missing") {
        const auto share = numberArgument<double>(value);
        if (!share || !(*share >= 0 && *share < 1))
            return "la fracción de --max-missing debe ser un número de 0 a menos de 1, con punto "
                   "decimal (0.1: un 10 % de los días), y se indicó " +
                   quoted(value) + ".";
        o.reduction.maxMissing = *share;
    } else if (name == "--keep-year") {
        const auto year = numberArgument<int>(value);
        if (!year || *year < 1 || *year > 9999)
            return "el año de --keep-year debe ser el año de inicio de un año hidrológico (un "
                   "entero, como 1999 para 1999-00), y se indicó " +
                   quoted(value) + ".";
        o.reduction.keepYears.push_back(*year);
    } else if (value.empty()) {
        return "falta el valor de " + name + ".";
    } else if (name == "--date-column") {
        o.dateColumn = value;
    } else if (name == "--value-column") {
        o.valueColumn = value;
    } else {
        o.missingCodes.push_back(value);
    }
    return std::nullopt;
}

// Takes one tuning option's value; a Spanish message when it is not usable.
std::optional<std::string> takeExtendedOption(const std::string& name, const std::string& value,
                                              ExtendedOptions& o) {
    if (name == "--plotting-position") {
        const auto position = plottingPositionNamed(value);
        if (!position)
            return "posición de trazado desconocida: " + quoted(value) +
                   "; las posiciones son weibull, gringorten, cunnane y hazen.";
        o.plottingPosition = *position;
    } else if (name == "--confidence") {
        const auto c = numberArgument<double>(value);
        if (!c || !(*c > 0 && *c < 1))
            return "el nivel de confianza de --confidence debe ser un número mayor que 0 y "
                   "menor que 1, con punto decimal, y se indicó " +
                   quoted(value) + ".";
        o.confidenceLevel = *c;
    } else if (name == "--replicates") {
        const auto b = numberArgument<int>(value);
        if (!b || *b < kMinReplicates || *b > kMaxReplicates)
            return "el número de réplicas de --replicates debe ser un entero entre " +
                   std::to_string(kMinReplicates) + " y " + std::to_string(kMaxReplicates) +
                   ", y se indicó " + quoted(value) + ".";
        o.replicates = *b;
    } else if (name == "--limits") {
        const auto method = limitsMethodNamed(value);
        if (!method)
            return "método de límites desconocido: " + quoted(value) +
                   "; los métodos son bootstrap y formula.";
        o.limitsMethod = *method;
    } else if (name == "--seed") {
        const auto seed = numberArgument<std::uint64_t>(value);
        if (!seed)
            return "la semilla de --seed debe ser un entero entre 0 y " +
                   std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", y se indicó " +
                   quoted(value) + ".";
        o.seed = *seed;
    } else {
        const auto x = numberArgument<double>(value);
        if (!x || !std::isfinite(*x))
            return "el valor de --value debe ser un número con punto decimal, y se indicó " +
                   quoted(value) + ".";
        o.values.push_back(*x);
    }
    return std::nullopt;
}

// What is wrong with the data files to analyse, all of them known.
std::optional<std::string> dataFilesProblem(const Options& options) {
    if (options.dataFiles.empty()) {
        if (options.fileList) return "la lista de --files-from no nombra ningún archivo de datos.";
        return "no se indicó ningún archivo de datos.";
    }
    if (options.reportPath && options.dataFiles.size() > 1)
        return "--report admite un solo archivo de datos, y se indicaron " +
               std::to_string(options.dataFiles.size()) + ".";
    return std::nullopt;
}

// The list of --files-from, by its name ("-": `in`), appended to the data files.
std::optional<std::string> takeFileList(const std::string& list, std::istream& in,
                                        std::vector<std::string>& paths) {
    if (list == "-") return readFileList(in, "de la entrada estándar", paths);
    const std::string named = quoted(list);
    struct stat st {};
    if (::stat(list.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return named + " es una carpeta, no una lista de archivos.";
    std::ifstream file(list, std::ios::binary);
    if (!file) return "no se puede abrir la lista de archivos " + named + ".";
    return readFileList(file, named, paths);
}

}  // namespace

std::optional<std::string> readFileList(std::istream& in, const std::string& list,
                                        std::vector<std::string>& paths) {
    constexpr std::size_t kMaxListBytes = 64u * 1024u * 1024u;
    std::string line;
    std::size_t total = 0;
    long lineNumber = 1;
    auto take = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(std::move(line));
        line.clear();
        ++lineNumber;
    };
    char buffer[65536];
    for (;;) {
        in.read(buffer, sizeof buffer);
        const auto n = static_cast<std::size_t>(in.gcount());
        if (n == 0) break;
        total += n;
        if (total > kMaxListBytes) return "la lista de archivos " + list + " tiene más de 64 MiB.";
        for (std::size_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n') {
                take();
            } else if (c == '\0') {
                return "la línea " + std::to_string(lineNumber) + " de la lista de archivos " +
                       list + " tiene un byte nulo, que no cabe en una ruta.";
            } else {
                line += c;
            }
        }
    }
    if (in.bad()) return "no se pudo leer la lista de archivos " + list + ".";
    take();  // a last line without its line end
    return std::nullopt;
}

namespace {

// The paragraph of --distributions: the catalogue's keys, the main methods' first,
// each line of it indented as the options' texts and at most kHelpWidth wide.
constexpr std::size_t kHelpWidth = 80;
constexpr std::size_t kHelpIndent = 20;

std::string distributionsHelp() {
    std::string main, others;
    for (std::size_t i = 0; i < catalogue().size(); ++i) {
        std::string& list = i < static_cast<std::size_t>(kMethodCount) ? main : others;
        list += (list.empty() ? "" : ", ") + std::string(catalogue()[i].key);
    }
    const std::string words =
        "distribuciones del catálogo que se ajustan y se muestran, con sus cuantiles, "
        "límites, bondad del ajuste, AIC, BIC y puesto por AIC: all (por omisión) o claves "
        "separadas por comas: " +
        main + " (los tres métodos principales), " + others +
        " (-lmom: momentos L; -ml: máxima verosimilitud; -cv: polinomios del coeficiente de "
        "variación)";
    std::string out, line;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        if (end == std::string::npos) end = words.size();
        const std::string word = words.substr(start, end - start);
        if (!line.empty() &&
            kHelpIndent + displayWidth(line) + 1 + displayWidth(word) > kHelpWidth) {
            out += std::string(kHelpIndent, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + std::string(kHelpIndent, ' ') + line + "\n";
}

}  // namespace

std::string helpText() {
    return std::string(kUsageLine) +
           "\n"
           "Análisis de frecuencia de máximos anuales (caudales, lluvias): estadísticos de la\n"
           "muestra y cuantiles de Gumbel, Log-Pearson III y SQRT-ET max, con su media, para\n"
           "los periodos de retorno de 2, 5, 10, 25, 50, 100, 200, 500 y 1000 años.\n"
           "\n"
           "Opciones:\n"
           "  --format FORMATO  formato de la salida:\n"
           "                      text  estadísticos y tabla de resultados, como en la\n"
           "                            ventana (por omisión)\n"
           "                      csv   una fila por archivo y periodo de retorno\n"
           "                      json  una lista con un objeto por archivo\n"
           "                    csv y json dan los números con precisión completa y punto\n"
           "                    decimal.\n"
           "  --report ARCHIVO  guarda además el informe de resultados en ARCHIVO (solo con\n"
           "                    un archivo de datos); un archivo existente se reemplaza,\n"
           "                    salvo si es de solo lectura (sin permiso de escritura;\n"
           "                    para root, sin permiso de escritura para nadie), si es el\n"
           "                    propio archivo de datos o si no es un archivo regular\n"
           "                    (una tubería con nombre, un dispositivo); el reemplazo\n"
           "                    conserva los permisos, y con root el propietario y el grupo\n"
           "  --extended        añade el análisis ampliado: límites de confianza de los\n"
           "                    cuantiles, bondad del ajuste de cada método con su\n"
           "                    clasificación, datos observados con su periodo de retorno,\n"
           "                    umbrales de valores atípicos y avisos; con años, los años\n"
           "                    del registro, y con una serie diaria, sus máximos anuales;\n"
           "                    y las pruebas de hipótesis de la serie (tendencia, cambio,\n"
           "                    independencia y homogeneidad)\n"
           "  --plotting-position POSICIÓN\n"
           "                    posición de trazado de los datos observados: weibull (por\n"
           "                    omisión), gringorten, cunnane o hazen\n"
           "  --confidence C    nivel de confianza de los límites, mayor que 0 y menor que\n"
           "                    1 (por omisión 0.90)\n"
           "  --replicates B    réplicas del bootstrap paramétrico, de 100 a 100000 (por\n"
           "                    omisión 1000)\n"
           "  --seed S          semilla del bootstrap, un entero (por omisión 20240917): la\n"
           "                    misma semilla da los mismos resultados\n"
           "  --value X         da el periodo de retorno de X según cada método; puede\n"
           "                    repetirse. Un periodo de más de un millón de años se\n"
           "                    escribe «> 1000000», también el infinito de un valor en o\n"
           "                    más allá del extremo superior de una distribución acotada\n"
           "                    (Log-Pearson III de asimetría negativa); en json el periodo\n"
           "                    es un número, o la cadena \"Infinity\" si es infinito\n"
           "  --limits MÉTODO   límites de confianza: bootstrap (por omisión; bootstrap\n"
           "                    paramétrico del modelo de cada método; intervalo BC para\n"
           "                    Gumbel y SQRT-ET max, percentil-t de los logaritmos para\n"
           "                    Log-Pearson III) o formula (fórmulas publicadas de Gumbel y\n"
           "                    Log-Pearson III, que suponen conocida la asimetría;\n"
           "                    SQRT-ET max sigue con el bootstrap)\n"
           "  --distributions all|LISTA\n" +
           distributionsHelp() +
           "  --split-year AÑO  divide la serie tras AÑO en la prueba de homogeneidad de\n"
           "                    Mann–Whitney (la primera parte termina con él), en lugar\n"
           "                    de en el año del cambio de Pettitt; debe ser un año del\n"
           "                    registro que deje datos a ambos lados\n"
           "                    Estas ocho opciones solo se usan con --extended.\n"
           "\n"
           "Opciones de lectura de las series diarias (o de intervalos menores):\n"
           "  --water-year-start MES\n"
           "                    mes en que empieza el año hidrológico, de 1 a 12 (por\n"
           "                    omisión 10, octubre; 1 da años naturales)\n"
           "  --max-missing F   fracción de días sin dato que puede tener un año para contar,\n"
           "                    de 0 a menos de 1 (por omisión 0.1, un 10 %)\n"
           "  --keep-year AÑO   usa el año hidrológico que empieza en AÑO aunque le falten\n"
           "                    más días; puede repetirse\n"
           "  --date-column COL\n"
           "                    columna de la fecha, por su nombre en el encabezado o su\n"
           "                    número (1 es la primera); por omisión fecha o date\n"
           "  --value-column COL\n"
           "                    columna del valor, por su nombre o su número; por omisión\n"
           "                    caudal, valor, value, flow o q\n"
           "  --missing-code C  texto que marca un dato faltante, además de un campo vacío,\n"
           "                    NA y -; puede repetirse\n"
           "\n"
           "Otras opciones:\n"
           "  --files-from LISTA\n"
           "                    analiza además los archivos de datos nombrados en LISTA, uno\n"
           "                    por línea (las líneas vacías no cuentan), después de los de\n"
           "                    la línea de órdenes; con - la lista se lee de la entrada\n"
           "                    estándar. Las rutas relativas lo son a la carpeta actual.\n"
           "  --threads N       usa N hilos, de 1 a 1024 (por omisión, uno por cada\n"
           "                    procesador disponible): analiza N archivos a la vez o, con\n"
           "                    un solo archivo, reparte entre ellos las réplicas del\n"
           "                    bootstrap de --extended; la salida es la misma con\n"
           "                    cualquier N, en el orden de los archivos\n"
           "  --help            muestra esta ayuda y termina\n"
           "  --version         muestra la versión y termina\n"
           "\n"
           "Un archivo de datos puede tener un valor por línea (máximos anuales); un año y\n"
           "un valor por línea, separados por blancos, tabulador, punto y coma o coma, con\n"
           "un encabezado o sin él; o una serie diaria (o de intervalos menores) con una\n"
           "columna de fecha (AAAA-MM-DD o DD/MM/AAAA, con la hora o sin ella) y otra de\n"
           "valor, que se reduce a sus máximos por año hidrológico. Con punto y coma o\n"
           "tabulador entre columnas, y en un archivo de un valor por línea sin puntos\n"
           "decimales, la coma se lee como separador decimal, y se avisa en la salida de\n"
           "errores. La salida de texto y el informe usan el separador decimal de la\n"
           "configuración regional (LC_ALL, LC_NUMERIC o LANG).\n"
           "\n"
           "Un método que no puede ajustarse a una serie (Log-Pearson III con asimetría de\n"
           "los logaritmos menor que -3, SQRT-ET max con coeficiente de variación de 0,19 o\n"
           "menos) deja en blanco sus celdas y las de la media; el motivo se escribe en la\n"
           "salida de errores y los otros métodos se dan igual.\n"
           "\n"
           "Con --extended, un límite al 90 % acota el cuantil de modo que, con un 90 % de\n"
           "confianza, el valor verdadero está entre el límite inferior y el superior. En la\n"
           "tabla de ajuste, un valor p pequeño (menor que 0,05) indica que el método no\n"
           "representa bien los datos; los métodos se ordenan de mejor a peor según el AIC\n"
           "(criterio de información de Akaike de los ajustes de máxima verosimilitud: menor\n"
           "es mejor; compara métodos de dos y de tres parámetros).\n"
           "\n"
           "Estado de salida: 0 si todos los archivos se analizaron, 1 si alguno falló o no\n"
           "se pudo guardar el informe, 2 si la línea de órdenes no es válida o no se pudo\n"
           "leer la lista de --files-from.\n";
}

ParsedArgs parseArgs(const std::vector<std::string>& args) {
    ParsedArgs parsed;
    Options& options = parsed.options;
    std::vector<std::string> named;  // the options with a value, in order
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.dataFiles.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            parsed.action = ParsedArgs::Action::Help;
            return parsed;
        }
        if (arg == "--version") {
            parsed.action = ParsedArgs::Action::Version;
            return parsed;
        }
        if (arg == "--extended") {
            options.extended.enabled = true;
            continue;
        }

        // The other options take their value as the next argument or after "=".
        const std::string name = arg.substr(0, arg.find('='));
        if (name != "--format" && name != "--report" && name != "--files-from" &&
            name != "--threads" && !isExtendedOption(name) && !isReadingOption(name))
            return usageError("opción desconocida: " + quoted(arg) + ".");
        std::string value;
        if (name.size() < arg.size()) {
            value = arg.substr(name.size() + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return usageError("falta el argumento de " + name + ".");
        }
        // Only --value, --keep-year and --missing-code may be given more than once.
        if (!isRepeatable(name) && std::find(named.begin(), named.end(), name) != named.end())
            return usageError(name + " se indicó más de una vez.");
        named.push_back(name);

        if (name == "--format") {
            const auto format = formatNamed(value);
            if (!format)
                return usageError("formato desconocido: " + quoted(value) +
                                  "; los formatos son text, csv y json.");
            options.format = *format;
        } else if (name == "--report") {
            if (value.empty()) return usageError("falta el nombre del archivo de --report.");
            options.reportPath = value;
        } else if (name == "--files-from") {
            if (value.empty()) return usageError("falta el nombre de la lista de --files-from.");
            options.fileList = value;
        } else if (name == "--threads") {
            const auto n = numberArgument<int>(value);
            if (!n || *n < 1 || *n > kMaxThreads)
                return usageError("el número de hilos de --threads debe ser un entero entre 1 y " +
                                  std::to_string(kMaxThreads) + ", y se indicó " + quoted(value) +
                                  ".");
            options.threads = static_cast<unsigned>(*n);
        } else if (name == "--split-year") {
            const auto year = numberArgument<int>(value);
            if (!year || *year < 1 || *year > 9999)
                return usageError(
                    "el año de --split-year debe ser el último año de la primera parte de la "
                    "serie (un entero, como 1898), y se indicó " +
                    quoted(value) + ".");
            options.extended.splitYear = *year;
        } else if (isReadingOption(name)) {
            if (const auto bad = takeReadingOption(name, value, options.read))
                return usageError(*bad);
        } else if (name == "--distributions") {
            auto keys = catalogueKeys(value);
            if (!keys) return usageError(keys.error());
            options.extended.distributions = std::move(keys).value();
        } else if (const auto bad = takeExtendedOption(name, value, options.extended.options)) {
            return usageError(*bad);
        }
    }
    if (options.extended.distributions.empty())
        options.extended.distributions = catalogueKeys("all").value();
    if (const auto tuning = std::find_if(named.begin(), named.end(), isExtendedOption);
        !options.extended.enabled && tuning != named.end())
        return usageError(*tuning + " solo se usa con --extended.");

    // With a list the files are counted once it has been read.
    if (!options.fileList)
        if (const auto problem = dataFilesProblem(options)) return usageError(*problem);
    return parsed;
}

namespace {

// The extended analysis of a result when it was asked for. The options were checked
// when read, so it cannot fail.
std::optional<ExtendedResult> extendedAnalysis(const AnalysisResult& result,
                                               const ExtendedArgs& args) {
    if (!args.enabled) return std::nullopt;
    auto extended = analyzeExtended(result, args.options);
    if (!extended) return std::nullopt;
    return std::move(extended).value();
}

// The catalogue beside an extended analysis; its bootstrap takes the --threads of a
// single file, the files of a batch taking them otherwise.
std::optional<CatalogueResult> catalogueAnalysis(const std::optional<ExtendedResult>& extended,
                                                 const Options& options) {
    if (!extended) return std::nullopt;
    const bool single = options.dataFiles.size() == 1 && !options.fileList;
    CatalogueOptions o = catalogueOptions(options.extended.options, single ? options.threads : 1);
    o.keys = options.extended.distributions;
    auto catalogue = analyzeCatalogue(*extended, o);
    if (!catalogue) return std::nullopt;
    return std::move(catalogue).value();
}

// Saves the report of a result, never in place of one of the data files, whatever
// name reaches them.
std::optional<std::string> saveReport(const Options& options, const std::string& report) {
    return writeFileAtomically(*options.reportPath, report, options.dataFiles);
}

// What one data file gives: its block of output and its messages, made on any
// thread and written later in the order of the files.
struct FileOutcome {
    bool analysed = false;
    std::string messages;               // for the standard error, before the block
    std::string block;                  // from ResultWriter::render, when analysed
    std::optional<std::string> report;  // the report's text, with --report
};

FileOutcome analyseFile(const std::string& path, const Options& options, const ResultWriter& writer,
                        char decimalSeparator) {
    FileOutcome outcome;
    const auto result = analyzeFile(path, options.read);
    if (!result) {
        const AnalysisError& error = result.error();
        outcome.messages = path;
        if (error.line > 0) outcome.messages += ':' + std::to_string(error.line);
        outcome.messages += ": " + error.message + '\n';
        return outcome;
    }
    // How the file was read (commas as decimal marks, a series' reduction), once,
    // beside the output; so is a method that could not be fitted, which is no
    // failure of the file: the others are given.
    const std::string notice = recordNotice(result.value().record, decimalSeparator);
    for (std::size_t start = 0; start < notice.size();) {
        const std::size_t end = std::min(notice.find("\n\n", start), notice.size());
        outcome.messages += path + ": " + notice.substr(start, end - start) + '\n';
        start = end + 2;
    }
    for (int m = 0; m < kMethodCount; ++m) {
        if (result.value().available(Method(m))) continue;
        outcome.messages += path + ": " +
                            describe(Method(m), *result.value().unavailable[m], decimalSeparator) +
                            '\n';
    }
    const auto extended = extendedAnalysis(result.value(), options.extended);
    // A split year the record cannot take leaves Mann–Whitney out, and says why.
    if (extended && options.extended.splitYear) {
        const auto split = mannWhitneyTest(result.value().sample.values,
                                           result.value().record.years, options.extended.splitYear);
        if (!split) outcome.messages += path + ": --split-year: " + split.error().message + '\n';
    }
    const auto catalogue = catalogueAnalysis(extended, options);
    outcome.block = writer.render(path, result.value(), extended ? &*extended : nullptr,
                                  catalogue ? &*catalogue : nullptr);
    if (options.reportPath)
        outcome.report =
            buildReport(displayTexts(result.value(), decimalSeparator).grid, decimalSeparator);
    outcome.analysed = true;
    return outcome;
}

}  // namespace

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           char decimalSeparator) {
    return runCli(args, std::cin, out, err, decimalSeparator);
}

int runCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
           std::ostream& err, char decimalSeparator) {
    ParsedArgs parsed = parseArgs(args);
    if (parsed.action == ParsedArgs::Action::Run && parsed.options.fileList) {
        if (const auto failure =
                takeFileList(*parsed.options.fileList, in, parsed.options.dataFiles)) {
            err << "orvalia-cli: " << *failure << '\n';
            return kExitUsage;
        }
        if (const auto problem = dataFilesProblem(parsed.options)) parsed = usageError(*problem);
    }
    switch (parsed.action) {
        case ParsedArgs::Action::Help:
            out << helpText();
            return kExitOk;
        case ParsedArgs::Action::Version:
            out << "orvalia-cli " << kVersion << '\n';
            return kExitOk;
        case ParsedArgs::Action::UsageError:
            err << "orvalia-cli: " << parsed.error << '\n'
                << kUsageLine << "Pruebe «orvalia-cli --help» para más información.\n";
            return kExitUsage;
        case ParsedArgs::Action::Run:
            break;
    }

    const Options& options = parsed.options;
    ResultWriter writer(options.format, out, decimalSeparator, options.extended.enabled,
                        options.extended.distributions, options.extended.splitYear);
    writer.begin();
    bool anyFailed = false;
    // The files are analysed and rendered on the pool, and written in their order as
    // soon as each is due: the same bytes as one after the other.
    const std::vector<std::string>& files = options.dataFiles;
    const unsigned wanted = options.threads > 0 ? options.threads : defaultThreadCount();
    ThreadPool pool(static_cast<unsigned>(std::clamp<std::size_t>(files.size(), 1, wanted)));
    // The threads go to the files when there are several, and to the bootstrap of
    // the one file otherwise: never both, so no more threads run than were asked for.
    Options perFile = options;
    perFile.extended.options.threads = files.size() > 1 ? 1 : wanted;
    parallelForOrdered(
        pool, files.size(), std::size_t{16} * pool.threads(),
        [&](std::size_t i, unsigned) {
            return analyseFile(files[i], perFile, writer, decimalSeparator);
        },
        [&](std::size_t, const FileOutcome& outcome) {
            if (!outcome.messages.empty()) {
                out.flush();  // keeps each message after the output of the files before it
                err << outcome.messages;
            }
            anyFailed |= !outcome.analysed;
            if (!outcome.analysed) return;
            writer.writeBlock(outcome.block);
            if (!outcome.report) return;
            if (const auto failure = saveReport(options, *outcome.report)) {
                out.flush();
                err << *options.reportPath << ": no se pudo guardar el informe: " << *failure
                    << '\n';
                anyFailed = true;
            }
        });
    writer.end();
    if (!out) {
        err << "orvalia-cli: no se pudo escribir la salida.\n";
        return kExitFailure;
    }
    return anyFailed ? kExitFailure : kExitOk;
}

}  // namespace orvalia::cli
