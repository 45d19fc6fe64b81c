// The second pass of Compile: block keywords become block markers that carry the offsets
// of the lines that belong to their block, so the engine jumps without searching.
#pragma once

#include <string>
#include <vector>

namespace vesk {

// How deeply blocks (IFB, SELECT, FOR, WHILE, REPEAT, TRY) may nest. The engine runs a block's
// lines from inside the block's own step, so a deeper block becomes an error line: a script
// must not overflow the native stack, on any thread and in either program.
inline constexpr int kMaxBlockNesting = 200;

// The separator of the fields of a marker line.
inline constexpr char16_t kFieldSeparator = u'`';

// Rewrites the lines in place, top to bottom. Unpaired and misplaced blocks become error
// lines.
void CompileBlocks(std::vector<std::u16string>& lines);

}  // namespace vesk
