// Column letters, A1 addresses and the absolute paths of file arguments.
#include "com/excel_address.h"

#include <algorithm>

namespace vesk::com {
namespace {

constexpr std::int64_t kMaxColumn = 26 + 26 * 26 + 26 * 26 * 26;  // ZZZ

std::u16string Digits(std::int64_t number) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + number % 10));
    number /= 10;
  } while (number > 0);
  return text;
}

char16_t UpperLetter(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}

// The folder above a path (without its last part and separator); the path itself when it
// has no separator.
std::u16string_view ParentOf(std::u16string_view folder) {
  while (!folder.empty() && IsSeparator(folder.back()))
    folder.remove_suffix(1);
  const std::size_t cut = folder.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? folder : folder.substr(0, cut);
}

std::u16string Joined(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  if (!path.empty() && !IsSeparator(path.back()))
    path += u'\\';
  path += name;
  return path;
}

}  // namespace

std::u16string ColumnLetters(std::int64_t column) {
  if (column < 1 || column > kMaxColumn)
    return {};
  std::u16string letters;
  while (column > 0) {
    --column;
    letters.insert(letters.begin(), static_cast<char16_t>(u'A' + column % 26));
    column /= 26;
  }
  return letters;
}

std::u16string CellAddress(std::int64_t row, std::int64_t column) {
  const std::u16string letters = ColumnLetters(column);
  if (letters.empty() || row < 1)
    return {};
  return letters + Digits(row);
}

std::optional<CellPosition> ParseCellAddress(std::u16string_view address) {
  std::size_t i = 0;
  auto skipDollar = [&] {
    if (i < address.size() && address[i] == u'$')
      ++i;
  };
  skipDollar();
  CellPosition position;
  std::size_t letters = 0;
  for (; i < address.size() && letters < 4; ++i, ++letters) {
    const char16_t c = UpperLetter(address[i]);
    if (c < u'A' || c > u'Z')
      break;
    position.column = position.column * 26 + (c - u'A' + 1);
  }
  if (letters == 0 || letters > 3)
    return std::nullopt;
  skipDollar();
  const std::size_t digitsStart = i;
  for (; i < address.size() && address[i] >= u'0' && address[i] <= u'9'; ++i) {
    if (position.row > 100000000)
      return std::nullopt;
    position.row = position.row * 10 + (address[i] - u'0');
  }
  if (i == digitsStart || i != address.size() || position.row < 1)
    return std::nullopt;
  return position;
}

std::u16string ExtendAddress(std::u16string_view address, std::int64_t rows, std::int64_t columns) {
  std::u16string upper(address);
  if (address.find(u':') != std::u16string_view::npos)
    return upper;
  std::transform(upper.begin(), upper.end(), upper.begin(), UpperLetter);
  const std::optional<CellPosition> start = ParseCellAddress(upper);
  if (!start || rows < 1 || columns < 1)
    return upper;
  const std::u16string end = CellAddress(start->row + rows - 1, start->column + columns - 1);
  return end.empty() ? upper : upper + u':' + end;
}

std::u16string AbsoluteFilePath(std::u16string_view file, std::u16string_view currentDirectory) {
  std::u16string current(currentDirectory);
  std::transform(current.begin(), current.end(), current.begin(), UpperLetter);
  if (file.find_first_of(u"\\/") == std::u16string_view::npos)
    return Joined(current, file);
  if (file.starts_with(u".\\") || file.starts_with(u"./"))
    return Joined(current, file.substr(2));
  if (file.starts_with(u"..\\") || file.starts_with(u"../"))
    return Joined(ParentOf(current), file.substr(3));
  return std::u16string(file);
}

}  // namespace vesk::com
