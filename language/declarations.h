// DIM, PUBLIC, CONST and HASHTBL: what their items declare, with the errors they report, at
// run time and in the check pass. Every routine stops at the first error, which it has
// reported, and returns false then.
#pragma once

#include <string_view>

#include "language/expression.h"
#include "language/variables.h"

namespace vesk::values {

enum class DeclarationKind {
  kDim,     // in the given frame
  kPublic,  // in the global frame
};

// Items separated by commas: "A", "B[2][3]", "C[] = 1, 2, 3", "D = expression". An array's
// initial values run to the end of the list and fill the storage in order. qualifier: the
// module whose members are declared (names become "MODULE.NAME"). Bounds and initial values
// are evaluated in the frame.
bool DeclareVariables(Evaluator& evaluator, std::u16string_view items, DeclarationKind kind,
                      EvalFrame& frame, std::u16string_view qualifier = {});

// "NAME = expression", evaluated in the global frame. Declaring a name again is accepted
// when the value has the same kind and is equal.
bool DeclareConstant(Evaluator& evaluator, std::u16string_view text,
                     std::u16string_view qualifier = {});

// Items "H" or "H = options" (HASH_CASECARE, HASH_SORT); in the frame, or in the global
// frame when global (then qualified with the module). A table that exists is emptied.
bool DeclareHashTables(Evaluator& evaluator, std::u16string_view items, EvalFrame& frame,
                       bool global, std::u16string_view qualifier = {});

// Check pass: each item is declared in the check frame after its checks.
bool CheckDimStatement(Evaluator& evaluator, std::u16string_view items, EvalFrame& checkFrame);
bool CheckHashTableStatement(Evaluator& evaluator, std::u16string_view items,
                             EvalFrame& checkFrame);

}  // namespace vesk::values
