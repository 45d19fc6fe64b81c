// The built-ins that compute on values: text, byte strings, encodings, math and time.
// Each family registers its routines; the program registers them all at start-up.
#pragma once

#include "builtins/dispatch.h"

namespace vesk::builtins {

// COPY, LENGTH, POS, TRIM, CHR, ASC, REPLACE, CHGMOJ, TOKEN, BETWEENSTR, FORMAT, EVAL.
void RegisterTextBuiltins(BuiltinRegistry& registry);
// LENGTHB, COPYB, POSB, BYTETYPE, ASCB, CHRB: byte strings in the ANSI code page.
void RegisterByteTextBuiltins(BuiltinRegistry& registry);
// ENCODE, DECODE, STRCONV, ISUNICODE.
void RegisterConversionBuiltins(BuiltinRegistry& registry);
// The math group (INT to LOGN, CEIL to ARCTAN), RANDOM, VARTYPE, VAL, CHKNUM.
void RegisterMathBuiltins(BuiltinRegistry& registry);
// GETTIME, SLEEP.
void RegisterTimeBuiltins(BuiltinRegistry& registry);

inline void RegisterValueBuiltins(BuiltinRegistry& registry) {
  RegisterTextBuiltins(registry);
  RegisterByteTextBuiltins(registry);
  RegisterConversionBuiltins(registry);
  RegisterMathBuiltins(registry);
  RegisterTimeBuiltins(registry);
}

}  // namespace vesk::builtins
