#!/usr/bin/python3
"""Reference values for test_catalogue.cpp, computed once with scipy.

Each L-moment fit is found here without any of the closed forms or shape
equations the core uses: the L-moments of scipy's own distribution are
integrated numerically from its quantile function (shifted Legendre weights),
and the three equations lambda1 = l1, lambda2 = l2, tau3 = t3 are solved by
scipy.optimize.fsolve. Run: /usr/bin/python3 catalogue_reference.py
"""
import numpy as np
from scipy import integrate, optimize, stats

EXAMPLES = __file__.rsplit("/analysis/", 1)[0] + "/examples/"
RIO = np.loadtxt(EXAMPLES + "caudales-rio.txt")
QUEBRADA30 = np.loadtxt(EXAMPLES + "caudales-quebrada.txt")[:30]


def sample_lmoments(x):
    x = np.sort(x)
    n = len(x)
    j = np.arange(n)
    b0 = x.mean()
    b1 = (j / (n - 1) * x).mean()
    b2 = (j * (j - 1) / ((n - 1) * (n - 2)) * x).mean()
    b3 = (j * (j - 1) * (j - 2) / ((n - 1) * (n - 2) * (n - 3)) * x).mean()
    l2 = 2 * b1 - b0
    return b0, l2, (6 * b2 - 6 * b1 + b0) / l2, (20 * b3 - 30 * b2 + 12 * b1 - b0) / l2


def dist_lmoments(ppf):
    w = [lambda f: 1.0, lambda f: 2 * f - 1, lambda f: 6 * f * f - 6 * f + 1,
         lambda f: 20 * f**3 - 30 * f * f + 12 * f - 1]
    lam = [integrate.quad(lambda f: ppf(f) * w[r](f), 0, 1, limit=400,
                          epsabs=1e-13, epsrel=1e-13)[0] for r in range(4)]
    return lam[0], lam[1], lam[2] / lam[1], lam[3] / lam[1]


# Hosking's parameters (location, scale, shape) -> a frozen scipy distribution.
def gev(p):  # genextreme's c is Hosking's k
    return stats.genextreme(c=p[2], loc=p[0], scale=p[1])


def glo(p):  # k < 0: a Fisk (log-logistic) variable, shifted
    xi, a, k = p
    return stats.fisk(c=-1 / k, loc=xi + a / k, scale=-a / k)


def gno(p):  # k < 0: a three-parameter lognormal
    xi, a, k = p
    return stats.lognorm(s=-k, loc=xi + a / k, scale=-a / k)


def pe3(p):
    return stats.pearson3(skew=p[2], loc=p[0], scale=p[1])


def gpa(p):  # genpareto's c is -k
    return stats.genpareto(c=-p[2], loc=p[0], scale=p[1])


def wei(p):  # zeta, beta, delta
    return stats.weibull_min(c=p[2], loc=p[0], scale=p[1])


def ev1(p):
    return stats.gumbel_r(loc=p[0], scale=p[1])


def fit_lmom(make, x, start):
    l1, l2, t3, _ = sample_lmoments(x)
    if make is ev1:
        def eqs2(p):
            m = dist_lmoments(make(p).ppf)
            return [m[0] / l1 - 1, m[1] / l2 - 1]
        p = optimize.fsolve(eqs2, start[:2], xtol=1e-14)
        return list(p)

    def eqs(p):
        if p[1] <= 0:
            return [1e3, 1e3, 1e3]
        m = dist_lmoments(make(p).ppf)
        return [m[0] / l1 - 1, m[1] / l2 - 1, m[2] - t3]
    p = optimize.fsolve(eqs, start, xtol=1e-14)
    return list(p)


def sqrtet_published_logpdf(x, kappa, alpha):
    # F = exp(-kappa (1 + t) e^-t), t = sqrt(alpha x); f = dF/dx by the chain rule
    t = np.sqrt(alpha * x)
    dt_dx = alpha / (2 * t)
    d_inner = kappa * t * np.exp(-t) * dt_dx        # -d/dx of kappa (1+t) e^-t
    return np.log(d_inner) - kappa * (1 + t) * np.exp(-t)


def fit_sqrtet_ml(x, start):
    nll = lambda p: -np.sum(sqrtet_published_logpdf(x, np.exp(p[0]), np.exp(p[1])))
    r = optimize.minimize(nll, np.log(start), method="Nelder-Mead",
                          options={"xatol": 1e-13, "fatol": 1e-13, "maxiter": 20000})
    return np.exp(r.x), -r.fun


np.set_printoptions(precision=17)
for name, x in (("rio", RIO), ("quebrada30", QUEBRADA30)):
    l = sample_lmoments(x)
    print(name, "n", len(x), "l1 l2 t3 t4", repr(l))
    m = x.mean(); s = x.std(ddof=1)
    starts = {
        "gev": (gev, [m - 0.45 * s, 0.7 * s, -0.05]),
        "glo": (glo, [np.median(x), 0.5 * s, -0.2]),
        "gno": (gno, [np.median(x), 0.8 * s, -0.4]),
        "pe3": (pe3, [m, s, 1.0]),
        "gpa": (gpa, [x.min() * 0.9, s, 0.2]),
        "wei": (wei, [x.min() * 0.9, s, 1.5]),
        "ev1": (ev1, [m - 0.45 * s, 0.78 * s]),
    }
    for key, (make, start) in starts.items():
        p = fit_lmom(make, x, start)
        d = make(p)
        lm = dist_lmoments(d.ppf)
        ll = np.sum(d.logpdf(x))
        q = d.ppf(0.99)
        print(f"  {key}-lmom params {p!r}")
        print(f"     dist l-moments {lm!r}")
        print(f"     logLik {ll!r}  q(0.99) {q!r}  cdf(q(0.5)) {d.cdf(d.ppf(0.5))!r}")
    kappa0, alpha0 = 10.0, 10.0 / m  # a rough start
    p, ll = fit_sqrtet_ml(x, [kappa0, alpha0])
    print(f"  sqrtet-ml kappa alpha {p!r} logLik {ll!r}")

# Spot values of each distribution at fixed parameters: (cdf, pdf, ppf(0.9)).
spots = [
    ("gev", gev([100.0, 40.0, -0.15]), 180.0),
    ("gev", gev([100.0, 40.0, 0.2]), 180.0),
    ("glo", glo([100.0, 40.0, -0.2]), 180.0),
    ("gno", gno([100.0, 40.0, -0.5]), 180.0),
    ("pe3", pe3([100.0, 40.0, 1.2]), 180.0),
    ("gpa", gpa([50.0, 40.0, 0.1]), 120.0),
    ("wei", wei([20.0, 80.0, 1.7]), 120.0),
]
for key, d, x in spots:
    print(f"spot {key} {d.kwds} x={x}: cdf {d.cdf(x)!r} pdf {d.pdf(x)!r} ppf(0.9) {d.ppf(0.9)!r}")

# The two SQRT-ET forms and Log-Pearson III: densities as mpmath's numerical derivative
# of each CDF (independent of the closed-form densities), quantiles by mpmath.findroot.
import mpmath as mpm
mpm.mp.dps = 30


def sqrtet_published_cdf(x, kappa, alpha):
    t = mpm.sqrt(alpha * x)
    return mpm.exp(-kappa * (1 + t) * mpm.exp(-t))


def sqrtet_max_cdf(x, kappa, alpha):
    return mpm.exp(-kappa * mpm.sqrt(1 + alpha * x) * mpm.exp(-mpm.sqrt(alpha * x)))


for name, F, kappa, alpha, x in (("sqrtet-published", sqrtet_published_cdf, 20, 0.05, 150),
                                 ("sqrtEtMax", sqrtet_max_cdf, 20, 0.05, 150)):
    kappa, alpha = mpm.mpf(kappa), mpm.mpf(alpha)
    cdf = F(x, kappa, alpha)
    pdf = mpm.diff(lambda v: F(v, kappa, alpha), x)
    q99 = mpm.findroot(lambda v: F(v, kappa, alpha) - mpm.mpf("0.99"), 300)
    print(f"spot {name} kappa={kappa} alpha={alpha} x={x}: cdf {mpm.nstr(cdf, 17)} "
          f"pdf {mpm.nstr(pdf, 17)} ppf(0.99) {mpm.nstr(q99, 17)}")

# Log-Pearson III: log10 x ~ pearson3(skew, loc, scale); f(x) = g(log10 x)/(x ln 10).
lp3 = stats.pearson3(skew=0.4, loc=2.6, scale=0.2)
x = 700.0
print(f"spot lpiii skew=0.4 loc=2.6 scale=0.2 x={x}: cdf {lp3.cdf(np.log10(x))!r} "
      f"pdf {lp3.pdf(np.log10(x)) / (x * np.log(10))!r} ppf(0.99) {10 ** lp3.ppf(0.99)!r}")
