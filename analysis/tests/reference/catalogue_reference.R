# Reference values for test_catalogue.cpp, computed once with R's evd and fExtremes.
# Run: Rscript catalogue_reference.R  (from this folder)
suppressMessages({library(evd); library(fExtremes)})
options(digits = 17)
rio <- scan("../../../examples/caudales-rio.txt", quiet = TRUE)
quebrada30 <- scan("../../../examples/caudales-quebrada.txt", quiet = TRUE)[1:30]
for (name in c("rio", "quebrada30")) {
  x <- get(name)
  cat(name, "\n")
  # GEV by maximum likelihood; evd's shape is -k (Hosking's sign).
  g <- fgev(x, method = "BFGS", control = list(reltol = 1e-15, maxit = 10000))
  print(g$estimate); cat("deviance", g$deviance, "logLik", -g$deviance / 2, "\n")
  # Polish from there with Nelder-Mead as a check that it is the optimum.
  g2 <- fgev(x, start = as.list(g$estimate), method = "Nelder-Mead",
             control = list(reltol = 1e-15, maxit = 20000))
  print(g2$estimate); cat("logLik", -g2$deviance / 2, "\n")
  # Gumbel by maximum likelihood.
  u <- fgumbel(x, method = "BFGS", control = list(reltol = 1e-15, maxit = 10000))
  print(u$estimate); cat("logLik", -u$deviance / 2, "\n")
  # GEV by probability-weighted moments (fExtremes: xi = -k, mu, beta).
  p <- gevFit(x, type = "pwm")
  print(p@fit$par.ests)
}
