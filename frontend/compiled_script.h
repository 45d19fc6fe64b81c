// The program form the front end hands to the engine: one internal line per statement, kept
// as text, with the tables the engine and the error reporter read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "values/value_options.h"

namespace vesk {

// Internal line that the compiler replaced by an error; the message follows the marker.
inline constexpr std::u16string_view kErrorLineMarker = u"__VESK_ERROR_ARI__";
inline constexpr std::u16string_view kMainProcedureName = u"__MAIN__";
inline constexpr std::u16string_view kEndOfBody = u"FEND";

enum class FunctionKind { Function = 1, Procedure = 2 };

struct FunctionEntry {
  FunctionKind kind = FunctionKind::Procedure;
  int headerLine = 0;  // internal line of the header; the body starts on the next line
};

// Names are upper case; a function of module M is entered as "M.NAME".
class FunctionTable {
 public:
  void Clear();
  // A later entry of the same name does not replace the first.
  void Add(std::u16string name, FunctionEntry entry);
  std::optional<FunctionEntry> Find(std::u16string_view name) const;
  std::size_t Size() const { return names_.size(); }
  const std::u16string& NameAt(std::size_t index) const { return names_[index]; }
  const FunctionEntry& EntryAt(std::size_t index) const { return entries_[index]; }

 private:
  std::vector<std::u16string> names_;
  std::vector<FunctionEntry> entries_;
  std::unordered_map<std::u16string, std::size_t> index_;
};

// MODULE and CLASS names with the order of their first appearance.
class ModuleTable {
 public:
  void Clear();
  void Add(std::u16string name, int ordinal);
  std::optional<int> Find(std::u16string_view name) const;
  std::size_t Size() const { return names_.size(); }
  const std::u16string& NameAt(std::size_t index) const { return names_[index]; }
  int OrdinalAt(std::size_t index) const { return ordinals_[index]; }

 private:
  std::vector<std::u16string> names_;
  std::vector<int> ordinals_;
  std::unordered_map<std::u16string, std::size_t> index_;
};

// DEF_DLL definitions: name (module-qualified inside a module) and the rest of the definition.
class DllTable {
 public:
  void Clear();
  void Add(std::u16string name, std::u16string definition);
  std::optional<std::u16string_view> Find(std::u16string_view name) const;
  std::size_t Size() const { return names_.size(); }
  // Names keep the case of the definition; calls reach them without regard to case.
  const std::u16string& NameAt(std::size_t index) const { return names_[index]; }

 private:
  std::vector<std::u16string> names_;
  std::vector<std::u16string> definitions_;
  std::unordered_map<std::u16string, std::size_t> index_;
};

// Source line number and statement text of every internal line, read only when an error is
// reported. Entries are kept masked in memory so the script text is not lying around plain.
class LineMap {
 public:
  void Clear() { entries_.clear(); }
  void Add(int sourceLine, std::u16string_view sourceText);
  void Resize(std::size_t size) { entries_.resize(size); }
  void Set(std::size_t index, int sourceLine, std::u16string_view sourceText);
  std::size_t Size() const { return entries_.size(); }
  // "N,text" as stored.
  std::u16string Entry(std::size_t index) const;
  int SourceLineAt(std::size_t index) const;
  std::u16string SourceTextAt(std::size_t index) const;

 private:
  static std::u16string Mask(std::u16string_view text);
  std::vector<std::u16string> entries_;
};

// OPTION DEFAULTFONT="name,size": the size is -1 when it was not a number.
struct FontOption {
  std::u16string name;
  int size = -1;
};

// OPTION POSITION=x,y: where the stop form goes; the log window follows it.
struct PositionOption {
  int x = 0;
  int y = 0;
};

struct ScriptOptions {
  values::ValueOptions valueOptions;      // SAMESTR, ROUNDVALUE, SPECIALCHAR
  bool explicitDeclarations = false;      // EXPLICIT
  bool optPublic = false;                 // OPTPUBLIC
  bool optFinally = false;                // OPTFINALLY
  std::optional<int> logFile;             // LOGFILE=n
  std::optional<std::u16string> logPath;  // LOGPATH, quotes removed, not yet resolved
  std::optional<int> logLines;            // LOGLINES=n, never negative
  std::optional<FontOption> defaultFont;
  std::optional<PositionOption> position;
};

// What the compiler declares into the global scope before anything runs, in source order.
enum class DeclarationKind {
  Variable,   // PUBLIC items and module-level DIM items
  HashTable,  // PUBLIC HASHTBL and module-level HASHTBL items
  Constants,  // the text after CONST
  TextBlock,  // a TEXTBLOCK constant: its name and its value
};

struct CompileTimeDeclaration {
  DeclarationKind kind = DeclarationKind::Variable;
  std::u16string text;   // the item, the constant list or the block name; module-qualified
  std::u16string value;  // TextBlock: the block's lines joined with CR LF
  bool moduleLevel = false;
  bool byDim = false;      // Variable: declared by a module-level DIM (not by PUBLIC)
  bool byHashtbl = false;  // HashTable: the line began with HASHTBL (not with PUBLIC)
  int line = 0;            // the internal line of the declaration
};

struct CompiledScript {
  std::vector<std::u16string> programLines;
  LineMap lineMap;
  FunctionTable functions;
  ModuleTable modules;
  DllTable dlls;
  ScriptOptions options;
  std::vector<CompileTimeDeclaration> declarations;

  void Clear();
  bool IsErrorLine(std::size_t index) const;
};

}  // namespace vesk
