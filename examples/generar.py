#!/usr/bin/env python3
"""Genera las series de ejemplo de Orvalia (datos sintéticos, hechos por nosotros).

Cada serie sale de un generador Mersenne Twister (random.Random) con semilla fija;
solo se usa random(), cuya secuencia es estable entre versiones de Python, y las
transformaciones (inversa de Gumbel, Box-Muller) están escritas aquí. Ejecutar
desde cualquier carpeta:  python3 examples/generar.py
"""

import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def uniform_open(rng):
    """Un uniforme en (0, 1), sin los extremos."""
    while True:
        u = rng.random()
        if u > 0.0:
            return u


def gumbel(rng, location, scale):
    """Inversa de la distribución de Gumbel: u - beta ln(-ln U)."""
    return location - scale * math.log(-math.log(uniform_open(rng)))


def lognormal(rng, median, sigma_ln):
    """exp(ln mediana + sigma Z), con Z normal estándar por Box-Muller."""
    u1, u2 = uniform_open(rng), uniform_open(rng)
    z = math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)
    return math.exp(math.log(median) + sigma_ln * z)


SERIES = [
    # nombre, generador, n, semilla, decimales, fin de línea
    ("caudales-rio.txt", lambda r: gumbel(r, 350.0, 120.0), 52, 1981, 1, "\n"),
    ("lluvia-24h.txt", lambda r: lognormal(r, 68.0, 0.32), 40, 2718, 1, "\r\n"),
    ("caudales-quebrada.txt", lambda r: lognormal(r, 14.5, 0.55), 34, 4242, 2, "\n"),
]


def main():
    for name, draw, n, seed, decimals, eol in SERIES:
        rng = random.Random(seed)
        lines = ["%.*f" % (decimals, draw(rng)) for _ in range(n)]
        with open(os.path.join(HERE, name), "w", newline="") as out:
            out.write(eol.join(lines) + eol)


if __name__ == "__main__":
    main()
