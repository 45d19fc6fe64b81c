// Normalisation of source lines before the compiler reads them: comments cut, continuation
// lines joined, blanks tidied, upper case outside strings. State runs from line to line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

inline constexpr char16_t kFullWidthBlank = u'\u3000';

struct NormalisedLine {
  std::u16string text;
  // A line inside a TEXTBLOCK, passed on exactly as read (comment included).
  bool textBlockContent = false;
};

class LineNormaliser {
 public:
  NormalisedLine Normalise(std::u16string_view raw);
  bool InTextBlock() const { return inTextBlock_; }

 private:
  bool inTextBlock_ = false;
  std::u16string continuation_;
};

// The first word of a line, up to a blank or ";", in upper case.
std::u16string FirstWordUpper(std::u16string_view line);

// The text from the first "//" outside double quotes on removed.
void CutComment(std::u16string& line);

// Blanks, tabs (everything up to U+0020) and full-width blanks off both ends.
std::u16string_view TrimWithFullWidth(std::u16string_view text);

// Every full-width blank and tab outside double quotes made one blank.
void BlanksOutsideQuotes(std::u16string& text);

// Upper case outside double quotes. keepMemberCase: the name characters that directly follow
// a "." keep their case (member names of COM objects).
std::u16string UpperOutsideQuotes(std::u16string_view text, bool keepMemberCase);

// Index of a "CALL" keyword outside double quotes that stands at the start of the text or
// after a blank or ";" and is followed by a blank; with fullWidth, a full-width blank counts
// as a blank on both sides. The keyword is matched without regard to case. npos if none.
std::size_t FindCallKeyword(std::u16string_view text, bool fullWidth);

}  // namespace vesk
