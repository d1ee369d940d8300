// Elementary functions over whole arrays, for the bootstrap's loops that take the same
// function of hundreds of values at a time. Where the C library has vector forms of
// them (glibc's libmvec on x86-64: two or four values a call, within 4 units
// in the last place), those; elsewhere the scalar functions of <cmath>. Every element
// goes through the same form, wherever it lies in the array, so a value's result does
// not depend on the array's length or on the thread.
#pragma once

#include <cstddef>

namespace orvalia::detail {

// out[i] = f(in[i]) for i < n; in and out may be the same array.
void expOf(const double* in, double* out, std::size_t n);
void expm1Of(const double* in, double* out, std::size_t n);
void logOf(const double* in, double* out, std::size_t n);
void log1pOf(const double* in, double* out, std::size_t n);
void erfcOf(const double* in, double* out, std::size_t n);

}  // namespace orvalia::detail
