#!/usr/bin/python3
"""Writes diario-doce-anios.csv, twelve hydrological years (1 October 1990 to
30 September 2002) of daily flows in a Spanish agency's layout (DD/MM/YYYY, decimal
commas, a quality column), and diario-doce-anios-maximos.txt, the maxima of the
years with at most 10 % of their days missing, one per line, read back from the
series by this script's own reduction:

    /usr/bin/python3 diario_doce_anios.py

1995-96 lacks 60 dates (left out); 1998-99 has 20 values "NA" (5,5 %: used).
"""
import datetime
import math

PEAKS = [120.5, 310.25, 95.4, 180.0, 450.75, 600.0, 140.3, 220.6, 88.9, 265.1, 175.4, 390.2]


def write_series(path):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("# estacion: Río de prueba en Valdelobos\n# unidades: m3/s\n")
        out.write("fecha;caudal (m3/s);calidad\n")
        for y, peak in enumerate(PEAKS):
            start = datetime.date(1990 + y, 10, 1)
            end = datetime.date(1991 + y, 10, 1)
            days = (end - start).days
            peak_day = (37 * y + 100) % days
            for i in range(days):
                d = start + datetime.timedelta(days=i)
                if y == 5 and 200 <= i < 260:
                    continue  # absent dates
                value = 10 + 8 * math.sin(2 * math.pi * i / days) + (i * 7 + y * 3) % 11 / 4
                text = "%.2f" % value
                if i == peak_day:
                    text = "%.2f" % peak
                elif y == 8 and 10 <= i < 30:
                    text = "NA"
                out.write("%s;%s;B\n" % (d.strftime("%d/%m/%Y"), text.replace(".", ",")))


def maxima(path):
    by_year = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or line.startswith("fecha"):
                continue
            date, value, _ = line.rstrip("\n").split(";")
            d = datetime.datetime.strptime(date, "%d/%m/%Y").date()
            year = d.year if d.month >= 10 else d.year - 1
            entry = by_year.setdefault(year, [None, 0])
            if value != "NA":
                v = float(value.replace(",", "."))
                entry[1] += 1
                entry[0] = v if entry[0] is None else max(entry[0], v)
    used = []
    for year in sorted(by_year):
        days = (datetime.date(year + 1, 10, 1) - datetime.date(year, 10, 1)).days
        peak, present = by_year[year]
        if days - present <= 0.10 * days:
            used.append(peak)
    return used


write_series("diario-doce-anios.csv")
with open("diario-doce-anios-maximos.txt", "w", encoding="utf-8", newline="\n") as out:
    for peak in maxima("diario-doce-anios.csv"):
        out.write("%g\n" % peak)
