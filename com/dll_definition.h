// DEF_DLL definitions: the type names of parameters and results, and the reading of a
// definition text (what follows the function name and its "(") into its parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::com {

// Type codes; a VAR form adds kDllVarCode. The braces of a structure are items too.
enum class DllType : int {
  kNone = 0,
  kInt = 1,  // INT, BOOL, LONG
  kFloat = 2,
  kDouble = 3,
  kString = 4,
  kPChar = 5,  // PCHAR, PBYTE
  kWord = 6,
  kDword = 7,  // DWORD, UINT, HWND, HMENU
  kByte = 8,   // BYTE, BOOLEAN
  kChar = 9,
  kWChar = 10,
  kLongLong = 11,
  kExtended = 12,
  kWString = 13,
  kPWChar = 14,
  kVoid = 16,
  kVariant = 17,
  kSafeArray = 18,
  kOpen = 20,
  kClose = 21,
};

inline constexpr int kDllVarCode = 256;

// The code of a type name as written in a parameter list ("VAR " in front adds
// kDllVarCode); 0 for a name that is no type, or a VAR form that does not exist.
int DllTypeCode(std::u16string_view name);

// A type that is passed as a text: its characters when it stands inside a structure.
bool IsTextType(DllType type);
bool IsWideTextType(DllType type);

struct DllItem {
  DllType type = DllType::kNone;
  bool byReference = false;
};

struct DllDefinition {
  std::vector<DllItem> items;  // parameters and braces, in order
  int resultCode = 16;         // the code of the result type as written (VOID when none)
  std::u16string file;
  bool packed = false;
};

// A message in both languages.
struct DllMessage {
  std::u16string japanese;
  std::u16string english;
  bool catchable = false;
};

// The definition's parts, or the message that rejects it.
struct ParsedDllDefinition {
  std::optional<DllDefinition> definition;
  DllMessage error;
};
ParsedDllDefinition ParseDllDefinition(std::u16string_view text);

// Whether a result code is one a function may be declared with.
bool IsAllowedResult(int code);

}  // namespace vesk::com
