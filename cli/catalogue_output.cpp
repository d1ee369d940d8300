#include "catalogue_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "extended_output.h"
#include "orvalia/numfmt.h"
#include "orvalia/study_tables.h"
#include "orvalia/tables.h"
#include "output.h"

namespace orvalia::cli {

namespace {

using Json = nlohmann::ordered_json;

bool isMain(const CatalogueEntry& e) {
    return findCatalogueEntry(e.key) - &catalogue()[0] < kMethodCount;
}

// The number, null when not finite (nlohmann writes those as null too).
Json number(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

// The warnings of a fit as {"code", "message"}.
std::vector<std::pair<std::string, std::string>> warningsOf(const CatalogueFigures& f, char sep) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const FitWarning& w : f.fitWarnings)
        out.emplace_back(warningCode(w.kind), describe(w, sep));
    if (!f.extendedWarnings.empty()) {
        for (const ExtendedWarning& w : f.extendedWarnings)
            out.emplace_back(warningCode(w.kind), describe(w, sep));
    } else if (!f.outsideRange.empty()) {
        std::string values;
        for (double x : f.outsideRange) {
            values += values.empty() ? "" : ", ";
            values += shortestNumber(x, sep);
        }
        out.emplace_back(warningCode(ExtendedWarning::Kind::ValueOutsideRange),
                         (f.outsideRange.size() == 1 ? "un valor queda" : "valores quedan") +
                             std::string(" fuera del rango de la distribución ajustada: ") +
                             values + ".");
    }
    return out;
}

Json entryJson(const CatalogueFitResult& r, char sep) {
    const CatalogueEntry& e = *r.entry;
    Json j;
    j["key"] = e.key;
    j["distribution"] = e.distribution;
    j["estimator"] = e.estimator;
    j["name"] = e.name;
    if (!r.figures) {
        j["unavailable"] = r.unavailable ? describe(*r.unavailable, sep) : std::string();
        return j;
    }
    const CatalogueFigures& f = *r.figures;
    Json parameters = Json::object();
    for (int i = 0; i < e.parameterCount; ++i)
        parameters[e.parameterNames[i]] = number(f.parameters[i]);
    j["parameters"] = parameters;
    Json quantiles = Json::array();
    Json limits = Json::array();
    for (int t = 0; t < kPeriodCount; ++t) {
        quantiles.push_back(number(f.quantiles[t]));
        limits.push_back(Json::array({number(f.limits[t].lower), number(f.limits[t].upper)}));
    }
    j["quantiles"] = quantiles;
    j["limits"] = limits;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    j["logLikelihood"] = number(f.criteria ? f.criteria->logLikelihood : nan);
    j["aic"] = number(f.criteria ? f.criteria->aic : nan);
    j["bic"] = number(f.criteria ? f.criteria->bic : nan);
    if (f.criteriaUnavailable) j["criteriaUnavailable"] = describe(*f.criteriaUnavailable, sep);
    j["fit"] = Json{{"ks", number(f.fit.ks)},
                    {"ksP", number(f.fit.ksP)},
                    {"ad", number(f.fit.ad)},
                    {"adP", number(f.fit.adP)},
                    {"ppcc", number(f.fit.ppcc)},
                    {"ppccP", number(f.fit.ppccP)},
                    {"rank", f.rank}};
    Json warnings = Json::array();
    for (const auto& [code, message] : warningsOf(f, sep))
        warnings.push_back(Json{{"code", code}, {"message", message}});
    j["warnings"] = warnings;
    return j;
}

std::string dumped(const Json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A parameter to six significant digits, in its shortest form.
std::string significant(double v, char sep) {
    if (!std::isfinite(v)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return shortestNumber(std::strtod(text, nullptr), sep);
}

}  // namespace

std::string catalogueCsvColumns(const std::vector<std::string>& keys) {
    std::string out;
    for (const CatalogueEntry& e : catalogue()) {
        if (std::find(keys.begin(), keys.end(), e.key) == keys.end()) continue;
        const std::string k = e.key;
        if (!isMain(e)) out += "," + k + "," + k + "Lower," + k + "Upper";
        out += "," + k + "Aic," + k + "Bic," + k + "Rank";
    }
    return out;
}

void appendCatalogueCsv(std::string& row, const CatalogueResult& c, int j) {
    for (const CatalogueFitResult& r : c.fits) {
        const CatalogueFigures* f = r.figures ? &*r.figures : nullptr;
        if (!isMain(*r.entry)) {
            row += ',';
            if (f) appendCsvNumber(row, f->quantiles[j]);
            row += ',';
            if (f) appendCsvNumber(row, f->limits[j].lower);
            row += ',';
            if (f) appendCsvNumber(row, f->limits[j].upper);
        }
        row += ',';
        if (f && f->criteria) appendCsvNumber(row, f->criteria->aic);
        row += ',';
        if (f && f->criteria) appendCsvNumber(row, f->criteria->bic);
        row += ',';
        if (f) row += std::to_string(f->rank);
    }
}

void appendCatalogueText(std::string& text, const CatalogueResult& c, double confidenceLevel,
                         char sep) {
    const StudyTable lmoments = lmomentTable(c.lmoments);
    text += "\n" + lmoments.title + ": ";
    for (std::size_t i = 0; i < lmoments.headers.size(); ++i)
        text += (i == 0 ? "" : ", ") + lmoments.headers[i] + " = " +
                textOfCell(lmoments.rows[0][i], sep);
    text += "\n";
    text +=
        "\nCatálogo de distribuciones: cuantiles a 10, 100 y 1000 años, AIC y BIC con la\n"
        "verosimilitud de cada ajuste (menor es mejor) y puesto por AIC entre todas:\n";
    const StudyTable table = distributionsTable(c, confidenceLevel, sep);
    std::string notes;
    std::vector<std::vector<std::string>> parameters;
    for (const CatalogueFitResult& r : c.fits) {
        const CatalogueEntry& e = *r.entry;
        if (!r.figures) {
            notes += std::string(e.key) + ": no disponible: " +
                     (r.unavailable ? describe(*r.unavailable, sep) : std::string()) + "\n";
            continue;
        }
        const CatalogueFigures& f = *r.figures;
        std::vector<std::string> p = {e.key};
        for (int i = 0; i < e.parameterCount; ++i)
            p.push_back(std::string(e.parameterSymbols[i]) + " = " +
                        significant(f.parameters[i], sep));
        parameters.push_back(p);
        if (f.criteriaUnavailable)
            notes += std::string(e.key) + ": " + describe(*f.criteriaUnavailable, sep) + "\n";
        for (const auto& w : warningsOf(f, sep))
            if (!f.criteriaUnavailable ||
                w.first != warningCode(ExtendedWarning::Kind::ValueOutsideRange))
                notes += std::string(e.key) + ": " + w.second + "\n";
    }
    appendStudyTable(text, table, sep,
                     {{"Clave"},
                      {"Distribución"},
                      {"T = 10"},
                      {"T = 100"},
                      {"T = 1000"},
                      {"AIC"},
                      {"BIC"},
                      {"Puesto"}});
    text += "\nParámetros de cada ajuste:\n";
    appendTable(text, parameters);
    if (!notes.empty()) text += "\n" + notes;
}

std::string catalogueJsonFields(const CatalogueResult& c, char sep) {
    const Json l{{"l1", number(c.lmoments.l1)},
                 {"l2", number(c.lmoments.l2)},
                 {"t3", number(c.lmoments.t3)},
                 {"t4", number(c.lmoments.t4)}};
    std::string out = "    \"lmoments\": " + dumped(l) + ",\n    \"distributions\": [";
    for (std::size_t i = 0; i < c.fits.size(); ++i) {
        out += i == 0 ? "\n      " : ",\n      ";
        out += dumped(entryJson(c.fits[i], sep));
    }
    out += c.fits.empty() ? "],\n" : "\n    ],\n";
    return out;
}

}  // namespace orvalia::cli
