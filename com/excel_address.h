// Cell addresses of the Excel functions: column numbers as letters, A1 addresses built from
// a row and a column, a single-cell address widened to the range a table fills, and the
// absolute path of a file argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::com {

// Column n as letters (bijective base 26: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA); empty for a
// number below 1 or one that needs more than three letters.
std::u16string ColumnLetters(std::int64_t column);

// "B3" for row 3 and column 2; empty when either is out of range.
std::u16string CellAddress(std::int64_t row, std::int64_t column);

// The row and column of a single-cell A1 address ("c5", "$C$5"), nullopt for anything else.
struct CellPosition {
  std::int64_t row = 0;
  std::int64_t column = 0;
};
std::optional<CellPosition> ParseCellAddress(std::u16string_view address);

// A single-cell address upper-cased and extended over `rows` rows and `columns` columns
// ("c5", 2, 3: "C5:E6"). An address with ":" or one that is not a cell stays as written.
std::u16string ExtendAddress(std::u16string_view address, std::int64_t rows, std::int64_t columns);

// The absolute path of a file argument: a bare name in the current directory, ".\" and
// "./" for the current directory, "..\" and "../" for its parent; any other path as
// written. The current directory is used in upper case.
std::u16string AbsoluteFilePath(std::u16string_view file, std::u16string_view currentDirectory);

}  // namespace vesk::com
