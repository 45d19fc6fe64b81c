// The stand-in's application, workbooks, worksheets and ranges.
#include "excel_standin_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace vesk::standin {
namespace {

using platform::AutomationObject;
using platform::AutomationStatus;
using platform::Variant;

AutomationStatus Fail(std::u16string message) {
  return AutomationStatus::Failure(static_cast<std::int32_t>(0x80020009u), std::move(message));
}

char16_t Upper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

Variant TextValue(std::u16string text) {
  Variant v;
  v.type = 8;
  v.text = std::move(text);
  return v;
}

Variant IntegerValue(std::int64_t n) {
  Variant v;
  v.type = 3;
  v.integer = n;
  return v;
}

Variant BooleanValue(bool b) {
  Variant v;
  v.type = 11;
  v.integer = b ? -1 : 0;
  return v;
}

Variant ObjectValue(std::shared_ptr<AutomationObject> object) {
  Variant v;
  v.type = 9;
  v.object = std::move(object);
  return v;
}

bool Missing(const std::vector<Variant>& args, std::size_t i) {
  return i >= args.size() || args[i].type == 0 ||
         (args[i].type == 10 && args[i].integer == platform::kStatusParamNotFound);
}

std::int64_t NumberOf(const Variant& v) {
  if (v.type == 4 || v.type == 5 || v.type == 7)
    return static_cast<std::int64_t>(v.real);
  if (v.type == 8) {
    std::string narrow(v.text.begin(), v.text.end());
    return std::atoll(narrow.c_str());
  }
  return v.integer;
}

std::u16string Widen(const std::string& text) {
  return {text.begin(), text.end()};
}

std::u16string NumberText(std::int64_t n) {
  return Widen(std::to_string(n));
}

std::u16string FileNameOf(const std::u16string& path) {
  const std::size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// --- Data

struct Cell {
  std::int64_t row = 0;
  std::int64_t column = 0;
  bool operator<(const Cell& other) const {
    return std::pair(row, column) < std::pair(other.row, other.column);
  }
};

struct Sheet {
  std::u16string name;
  std::map<Cell, Variant> cells;
  Cell selectionFirst{1, 1};
  Cell selectionLast{1, 1};
};

struct Workbook {
  std::u16string name;
  std::u16string fullName;  // the name alone until saved under a path
  std::vector<std::shared_ptr<Sheet>> sheets;
  std::size_t active = 0;
  bool open = true;
};

struct State {
  ModelHost host;
  std::vector<std::shared_ptr<Workbook>> books;
  std::size_t active = 0;
  bool visible = false;
  bool displayAlerts = true;
  int untitled = 0;

  std::shared_ptr<Workbook> ActiveBook() const {
    return active < books.size() ? books[active] : nullptr;
  }
  void Changed() const {
    if (host.changed)
      host.changed();
  }
};

// A cell address "B3" or "$B$3", or a range "A1:C2"; false for anything else.
bool ParseCell(std::u16string_view text, Cell& cell) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == u'$')
    ++i;
  cell = {};
  const std::size_t lettersAt = i;
  while (i < text.size() && Upper(text[i]) >= u'A' && Upper(text[i]) <= u'Z')
    cell.column = cell.column * 26 + (Upper(text[i++]) - u'A' + 1);
  if (i == lettersAt || i - lettersAt > 3)
    return false;
  if (i < text.size() && text[i] == u'$')
    ++i;
  const std::size_t digitsAt = i;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && cell.row < 10000000)
    cell.row = cell.row * 10 + (text[i++] - u'0');
  return i > digitsAt && i == text.size() && cell.row >= 1 && cell.column <= 16384;
}

bool ParseRange(std::u16string_view text, Cell& first, Cell& last) {
  const std::size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos) {
    if (!ParseCell(text, first))
      return false;
    last = first;
    return true;
  }
  if (!ParseCell(text.substr(0, colon), first) || !ParseCell(text.substr(colon + 1), last))
    return false;
  if (last.row < first.row)
    std::swap(first.row, last.row);
  if (last.column < first.column)
    std::swap(first.column, last.column);
  return true;
}

std::u16string Letters(std::int64_t column) {
  std::u16string letters;
  while (column > 0) {
    --column;
    letters.insert(letters.begin(), static_cast<char16_t>(u'A' + column % 26));
    column /= 26;
  }
  return letters;
}

std::u16string AbsoluteAddress(const Cell& cell) {
  return u"$" + Letters(cell.column) + u"$" + NumberText(cell.row);
}

// --- Files: "VESK-SHEETS", then per sheet a line "SHEET<tab>name" and per cell a line
// "row<tab>column<tab>kind<tab>text" (kind S text, N number, B boolean).

std::u16string Escaped(std::u16string_view text) {
  std::u16string out;
  for (const char16_t c : text) {
    if (c == u'\\')
      out += u"\\\\";
    else if (c == u'\t')
      out += u"\\t";
    else if (c == u'\n')
      out += u"\\n";
    else if (c == u'\r')
      out += u"\\r";
    else
      out += c;
  }
  return out;
}

std::u16string Unescaped(std::u16string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size()) {
      const char16_t next = text[++i];
      out += next == u't' ? u'\t' : next == u'n' ? u'\n' : next == u'r' ? u'\r' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::u16string RealText(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return Widen(buffer);
}

std::u16string Serialized(const Workbook& book) {
  std::u16string out = u"VESK-SHEETS\n";
  for (const std::shared_ptr<Sheet>& sheet : book.sheets) {
    out += u"SHEET\t" + Escaped(sheet->name) + u"\n";
    for (const auto& [cell, value] : sheet->cells) {
      std::u16string kind;
      std::u16string text;
      if (value.type == 8) {
        kind = u"S";
        text = value.text;
      } else if (value.type == 11) {
        kind = u"B";
        text = value.integer != 0 ? u"1" : u"0";
      } else if (value.type == 4 || value.type == 5 || value.type == 7) {
        kind = u"N";
        text = RealText(value.real);
      } else if (value.type != 0) {
        kind = u"N";
        text = NumberText(value.integer);
      } else {
        continue;
      }
      out += NumberText(cell.row) + u"\t" + NumberText(cell.column) + u"\t" + kind + u"\t" +
             Escaped(text) + u"\n";
    }
  }
  return out;
}

std::vector<std::u16string> SplitTabs(std::u16string_view line) {
  std::vector<std::u16string> parts;
  std::size_t start = 0;
  for (std::size_t tab = line.find(u'\t'); tab != std::u16string_view::npos;
       tab = line.find(u'\t', start)) {
    parts.emplace_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  parts.emplace_back(line.substr(start));
  return parts;
}

bool Parse(std::u16string_view contents, Workbook& book) {
  std::size_t start = 0;
  bool first = true;
  while (start < contents.size()) {
    std::size_t end = contents.find(u'\n', start);
    if (end == std::u16string_view::npos)
      end = contents.size();
    std::u16string_view line = contents.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r')
      line.remove_suffix(1);
    start = end + 1;
    if (first) {
      if (line != u"VESK-SHEETS")
        return false;
      first = false;
      continue;
    }
    if (line.empty())
      continue;
    const std::vector<std::u16string> parts = SplitTabs(line);
    if (parts.size() == 2 && parts[0] == u"SHEET") {
      book.sheets.push_back(
          std::make_shared<Sheet>(Sheet{Unescaped(parts[1]), {}, {1, 1}, {1, 1}}));
      continue;
    }
    if (parts.size() != 4 || book.sheets.empty())
      return false;
    const Cell cell{NumberOf(TextValue(parts[0])), NumberOf(TextValue(parts[1]))};
    const std::u16string text = Unescaped(parts[3]);
    Variant value;
    if (parts[2] == u"S") {
      value = TextValue(text);
    } else if (parts[2] == u"B") {
      value = BooleanValue(text == u"1");
    } else {
      value.type = 5;
      value.real = std::strtod(std::string(text.begin(), text.end()).c_str(), nullptr);
    }
    book.sheets.back()->cells[cell] = value;
  }
  return !first && !book.sheets.empty();
}

// --- Objects

// A model object: named members, each a routine over the call's arguments in script order.
class ModelObject : public AutomationObject {
 public:
  struct Call {
    bool put = false;
    std::vector<Variant> args;  // script order; without the value of a put
    Variant value;              // the value of a put
    Variant& result;
  };
  using Member = std::function<AutomationStatus(Call& call)>;

  AutomationStatus MemberIds(std::span<const std::u16string> names,
                             std::vector<std::int32_t>& ids) override {
    ids.clear();
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (SameText(members_[i].first, names[0]))
        ids.push_back(static_cast<std::int32_t>(i + 1));
    }
    if (ids.empty() || names.size() > 1)
      return AutomationStatus::Failure(platform::kStatusUnknownName, u"Unknown name.");
    return {};
  }

  AutomationStatus Invoke(std::int32_t id, std::uint16_t flags, std::span<Variant> arguments,
                          std::span<const std::int32_t>, Variant& result) override {
    if (id == 0)
      id = defaultMember_;
    if (id < 1 || static_cast<std::size_t>(id) > members_.size())
      return AutomationStatus::Failure(static_cast<std::int32_t>(0x80020003u),
                                       u"Member not found.");
    Call call{(flags & (platform::kInvokePropertyPut | platform::kInvokePropertyPutRef)) != 0,
              {arguments.rbegin(), arguments.rend()},
              {},
              result};
    if (call.put) {
      if (call.args.empty())
        return Fail(u"no value");
      call.value = call.args.back();
      call.args.pop_back();
    }
    return members_[static_cast<std::size_t>(id - 1)].second(call);
  }

  AutomationStatus Enumerate(std::vector<Variant>& items) override {
    if (!items_)
      return Fail(u"not a collection");
    items = items_();
    return {};
  }

  bool SameObject(const AutomationObject& other) const override { return &other == this; }

 protected:
  void Add(std::u16string name, Member member) {
    members_.emplace_back(std::move(name), std::move(member));
  }
  // A read-only property.
  void Property(std::u16string name, std::function<Variant()> read) {
    Add(std::move(name), [read = std::move(read)](Call& call) {
      if (call.put)
        return Fail(u"read-only property");
      call.result = read();
      return AutomationStatus{};
    });
  }
  void SetDefault(std::u16string_view name) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
      if (members_[i].first == name)
        defaultMember_ = static_cast<std::int32_t>(i + 1);
    }
  }
  std::function<std::vector<Variant>()> items_;

 private:
  std::vector<std::pair<std::u16string, Member>> members_;
  std::int32_t defaultMember_ = -1;
};

std::shared_ptr<AutomationObject> MakeApplicationObject(const std::shared_ptr<State>& state);
std::shared_ptr<AutomationObject> MakeWorkbookObject(const std::shared_ptr<State>& state,
                                                     const std::shared_ptr<Workbook>& book);
std::shared_ptr<AutomationObject> MakeSheetObject(const std::shared_ptr<State>& state,
                                                  const std::shared_ptr<Workbook>& book,
                                                  const std::shared_ptr<Sheet>& sheet);

class RangeObject final : public ModelObject {
 public:
  RangeObject(std::shared_ptr<State> state, std::shared_ptr<Workbook> book,
              std::shared_ptr<Sheet> sheet, Cell first, Cell last) {
    const std::int64_t rows = last.row - first.row + 1;
    const std::int64_t columns = last.column - first.column + 1;
    Add(u"Value", [sheet, first, last, rows, columns](Call& call) {
      if (!call.put) {
        if (rows == 1 && columns == 1) {
          auto found = sheet->cells.find(first);
          call.result = found != sheet->cells.end() ? found->second : Variant{};
          return AutomationStatus{};
        }
        call.result.type = Variant::kArray;
        call.result.bounds = {{1, static_cast<std::int32_t>(rows)},
                              {1, static_cast<std::int32_t>(columns)}};
        for (std::int64_t c = 0; c < columns; ++c) {
          for (std::int64_t r = 0; r < rows; ++r) {
            auto found = sheet->cells.find(Cell{first.row + r, first.column + c});
            call.result.elements.push_back(found != sheet->cells.end() ? found->second : Variant{});
          }
        }
        return AutomationStatus{};
      }
      const Variant& value = call.value;
      for (std::int64_t r = 0; r < rows; ++r) {
        for (std::int64_t c = 0; c < columns; ++c) {
          Variant cell = value;
          if (value.type == Variant::kArray) {
            // The element at (r, c) of a table; one row for a one-dimensional array.
            std::size_t rowCount = value.bounds.size() == 2 ? value.bounds[0].second : 1;
            std::size_t columnCount = value.bounds.back().second;
            if (static_cast<std::size_t>(r) >= rowCount ||
                static_cast<std::size_t>(c) >= columnCount)
              return Fail(u"the value does not fill the range");
            cell = value.elements.at(static_cast<std::size_t>(c) * rowCount +
                                     static_cast<std::size_t>(r));
          }
          if (cell.type == 0)
            sheet->cells.erase(Cell{first.row + r, first.column + c});
          else
            sheet->cells[Cell{first.row + r, first.column + c}] = cell;
        }
      }
      return AutomationStatus{};
    });
    SetDefault(u"Value");
    Property(u"Address", [first, last] {
      std::u16string address = AbsoluteAddress(first);
      if (first.row != last.row || first.column != last.column)
        address += u":" + AbsoluteAddress(last);
      return TextValue(address);
    });
    Property(u"Row", [first] { return IntegerValue(first.row); });
    Property(u"Column", [first] { return IntegerValue(first.column); });
    Property(u"Count", [rows, columns] { return IntegerValue(rows * columns); });
    Property(u"Rows", [rows] { return ObjectValue(MakeCount(rows)); });
    Property(u"Columns", [columns] { return ObjectValue(MakeCount(columns)); });
    Add(u"Select", [state, book, sheet, first, last](Call& call) {
      sheet->selectionFirst = first;
      sheet->selectionLast = last;
      for (std::size_t i = 0; i < book->sheets.size(); ++i) {
        if (book->sheets[i] == sheet)
          book->active = i;
      }
      call.result = BooleanValue(true);
      return AutomationStatus{};
    });
    Property(u"Worksheet",
             [state, book, sheet] { return ObjectValue(MakeSheetObject(state, book, sheet)); });
  }

 private:
  class CountObject final : public ModelObject {
   public:
    explicit CountObject(std::int64_t count) {
      Property(u"Count", [count] { return IntegerValue(count); });
    }
  };
  static std::shared_ptr<AutomationObject> MakeCount(std::int64_t count) {
    return std::make_shared<CountObject>(count);
  }
};

// A range of a sheet by an address argument, or by row and column.
AutomationStatus RangeOfSheet(const std::shared_ptr<State>& state,
                              const std::shared_ptr<Workbook>& book,
                              const std::shared_ptr<Sheet>& sheet, const std::vector<Variant>& args,
                              bool cells, Variant& result) {
  Cell first;
  Cell last;
  if (cells) {
    if (args.size() < 2)
      return Fail(u"Cells takes a row and a column");
    first = Cell{NumberOf(args[0]), NumberOf(args[1])};
    last = first;
    if (first.row < 1 || first.column < 1)
      return Fail(u"no such cell");
  } else if (args.empty() || args[0].type != 8 || !ParseRange(args[0].text, first, last)) {
    return Fail(u"Range: bad address");
  }
  result = ObjectValue(std::make_shared<RangeObject>(state, book, sheet, first, last));
  return {};
}

class SheetObject final : public ModelObject {
 public:
  SheetObject(std::shared_ptr<State> state, std::shared_ptr<Workbook> book,
              std::shared_ptr<Sheet> sheet)
      : sheet_(sheet) {
    Add(u"Name", [state, sheet](Call& call) {
      if (call.put) {
        if (call.value.type != 8 || call.value.text.empty())
          return Fail(u"a sheet's name is a text");
        sheet->name = call.value.text;
        state->Changed();
      } else {
        call.result = TextValue(sheet->name);
      }
      return AutomationStatus{};
    });
    Property(u"Index", [book, sheet] {
      auto at = std::find(book->sheets.begin(), book->sheets.end(), sheet);
      return IntegerValue(at - book->sheets.begin() + 1);
    });
    Add(u"Activate", [state, book, sheet](Call& call) {
      for (std::size_t i = 0; i < book->sheets.size(); ++i) {
        if (book->sheets[i] == sheet)
          book->active = i;
      }
      state->Changed();
      call.result = BooleanValue(true);
      return AutomationStatus{};
    });
    Add(u"Range", [state, book, sheet](Call& call) {
      return RangeOfSheet(state, book, sheet, call.args, false, call.result);
    });
    Add(u"Cells", [state, book, sheet](Call& call) {
      return RangeOfSheet(state, book, sheet, call.args, true, call.result);
    });
    Add(u"Delete", [state, book, sheet](Call& call) {
      if (state->displayAlerts)
        return Fail(u"Delete would ask for a confirmation (DisplayAlerts is on)");
      if (book->sheets.size() <= 1)
        return Fail(u"a workbook keeps at least one sheet");
      auto at = std::find(book->sheets.begin(), book->sheets.end(), sheet);
      if (at == book->sheets.end())
        return Fail(u"the sheet is gone");
      book->sheets.erase(at);
      book->active = std::min(book->active, book->sheets.size() - 1);
      call.result = BooleanValue(true);
      return AutomationStatus{};
    });
    Property(u"Parent", [state, book] { return ObjectValue(MakeWorkbookObject(state, book)); });
    Property(u"Application", [state] { return ObjectValue(MakeApplicationObject(state)); });
  }
  const std::shared_ptr<Sheet>& Data() const { return sheet_; }

 private:
  std::shared_ptr<Sheet> sheet_;
};

std::shared_ptr<AutomationObject> MakeSheetObject(const std::shared_ptr<State>& state,
                                                  const std::shared_ptr<Workbook>& book,
                                                  const std::shared_ptr<Sheet>& sheet) {
  return std::make_shared<SheetObject>(state, book, sheet);
}

// The sheet an Item argument names: a number from 1 or a name.
std::shared_ptr<Sheet> SheetByArgument(const Workbook& book, const Variant& which) {
  if (which.type == 8) {
    for (const std::shared_ptr<Sheet>& sheet : book.sheets) {
      if (SameText(sheet->name, which.text))
        return sheet;
    }
    return nullptr;
  }
  const std::int64_t n = NumberOf(which);
  return n >= 1 && static_cast<std::size_t>(n) <= book.sheets.size()
             ? book.sheets[static_cast<std::size_t>(n - 1)]
             : nullptr;
}

class SheetsObject final : public ModelObject {
 public:
  SheetsObject(std::shared_ptr<State> state, std::shared_ptr<Workbook> book) {
    Property(u"Count",
             [book] { return IntegerValue(static_cast<std::int64_t>(book->sheets.size())); });
    Add(u"Item", [state, book](Call& call) {
      if (call.args.empty())
        return Fail(u"Item takes a number or a name");
      std::shared_ptr<Sheet> sheet = SheetByArgument(*book, call.args[0]);
      if (!sheet)
        return Fail(u"Subscript out of range");
      call.result = ObjectValue(MakeSheetObject(state, book, sheet));
      return AutomationStatus{};
    });
    SetDefault(u"Item");
    Add(u"Add", [state, book](Call& call) {
      // Before the sheet given as the first argument, else before the active one.
      std::size_t at = book->active;
      if (!Missing(call.args, 0)) {
        auto* before = dynamic_cast<SheetObject*>(call.args[0].object.get());
        if (before == nullptr)
          return Fail(u"Add: Before is not a sheet");
        at = static_cast<std::size_t>(
            std::find(book->sheets.begin(), book->sheets.end(), before->Data()) -
            book->sheets.begin());
      }
      std::u16string name;
      for (int n = 1;; ++n) {
        name = u"Sheet" + NumberText(n);
        if (!SheetByArgument(*book, TextValue(name)))
          break;
      }
      auto sheet = std::make_shared<Sheet>(Sheet{name, {}, {1, 1}, {1, 1}});
      at = std::min(at, book->sheets.size());
      book->sheets.insert(book->sheets.begin() + static_cast<std::ptrdiff_t>(at), sheet);
      book->active = at;
      call.result = ObjectValue(MakeSheetObject(state, book, sheet));
      return AutomationStatus{};
    });
    items_ = [state, book] {
      std::vector<Variant> items;
      for (const std::shared_ptr<Sheet>& sheet : book->sheets)
        items.push_back(ObjectValue(MakeSheetObject(state, book, sheet)));
      return items;
    };
  }
};

// Worksheets: the collection, or with an argument the sheet it names.
AutomationStatus SheetsOrSheet(const std::shared_ptr<State>& state,
                               const std::shared_ptr<Workbook>& book,
                               const std::vector<Variant>& args, Variant& result) {
  if (Missing(args, 0)) {
    result = ObjectValue(std::make_shared<SheetsObject>(state, book));
    return {};
  }
  std::shared_ptr<Sheet> sheet = SheetByArgument(*book, args[0]);
  if (!sheet)
    return Fail(u"Subscript out of range");
  result = ObjectValue(MakeSheetObject(state, book, sheet));
  return {};
}

// Writes the workbook under the path; false when the host cannot.
bool WriteBook(const State& state, const Workbook& book, const std::u16string& path) {
  return state.host.writeFile && state.host.writeFile(path, Serialized(book));
}

void CloseBook(const std::shared_ptr<State>& state, const std::shared_ptr<Workbook>& book) {
  auto at = std::find(state->books.begin(), state->books.end(), book);
  if (at == state->books.end())
    return;
  state->books.erase(at);
  book->open = false;
  if (state->active >= state->books.size())
    state->active = state->books.empty() ? 0 : state->books.size() - 1;
  if (state->host.workbookClosed && book->fullName != book->name)
    state->host.workbookClosed(book->fullName);
  state->Changed();
}

// The workbook got a file name: the host registers it as that file's running object.
void Named(const std::shared_ptr<State>& state, const std::shared_ptr<Workbook>& book,
           const std::u16string& path) {
  if (state->host.workbookClosed && book->fullName != book->name && book->fullName != path)
    state->host.workbookClosed(book->fullName);
  book->fullName = path;
  book->name = FileNameOf(path);
  if (state->host.workbookNamed)
    state->host.workbookNamed(MakeWorkbookObject(state, book), path);
  state->Changed();
}

class WorkbookObject final : public ModelObject {
 public:
  WorkbookObject(std::shared_ptr<State> state, std::shared_ptr<Workbook> book) {
    Property(u"Name", [book] { return TextValue(book->name); });
    Property(u"FullName", [book] { return TextValue(book->fullName); });
    Property(u"Saved", [] { return BooleanValue(true); });
    for (const std::u16string_view name : {u"Worksheets", u"Sheets"}) {
      Add(std::u16string(name),
          [state, book](Call& call) { return SheetsOrSheet(state, book, call.args, call.result); });
    }
    Property(u"ActiveSheet", [state, book] {
      return ObjectValue(MakeSheetObject(state, book, book->sheets[book->active]));
    });
    Add(u"Save", [state, book](Call& call) {
      if (book->fullName == book->name)
        return Fail(u"Save: the workbook has no file yet (use SaveAs)");
      if (!WriteBook(*state, *book, book->fullName))
        return Fail(u"Save: cannot write " + book->fullName);
      call.result = BooleanValue(true);
      return AutomationStatus{};
    });
    Add(u"SaveAs", [state, book](Call& call) {
      if (call.args.empty() || call.args[0].type != 8)
        return Fail(u"SaveAs takes a file name");
      if (!WriteBook(*state, *book, call.args[0].text))
        return Fail(u"SaveAs: cannot write " + call.args[0].text);
      Named(state, book, call.args[0].text);
      call.result = BooleanValue(true);
      return AutomationStatus{};
    });
    Add(u"Close", [state, book](Call& call) {
      // Close(SaveChanges, Filename)
      if (!Missing(call.args, 0) && NumberOf(call.args[0]) != 0) {
        const std::u16string path =
            !Missing(call.args, 1) && call.args[1].type == 8 ? call.args[1].text : book->fullName;
        if (path == book->name)
          return Fail(u"Close: no file name to save under");
        if (!WriteBook(*state, *book, path))
          return Fail(u"Close: cannot write " + path);
        book->fullName = path;
      }
      CloseBook(state, book);
      call.result = BooleanValue(true);
      return AutomationStatus{};
    });
    Add(u"Activate", [state, book](Call& call) {
      auto at = std::find(state->books.begin(), state->books.end(), book);
      if (at == state->books.end())
        return Fail(u"the workbook is closed");
      state->active = static_cast<std::size_t>(at - state->books.begin());
      state->Changed();
      call.result = BooleanValue(true);
      return AutomationStatus{};
    });
    Property(u"Application", [state] { return ObjectValue(MakeApplicationObject(state)); });
  }
};

std::shared_ptr<AutomationObject> MakeWorkbookObject(const std::shared_ptr<State>& state,
                                                     const std::shared_ptr<Workbook>& book) {
  return std::make_shared<WorkbookObject>(state, book);
}

std::shared_ptr<Workbook> NewBook(State& state) {
  auto book = std::make_shared<Workbook>();
  book->name = u"Book" + NumberText(++state.untitled);
  book->fullName = book->name;
  for (int i = 1; i <= 3; ++i)
    book->sheets.push_back(
        std::make_shared<Sheet>(Sheet{u"Sheet" + NumberText(i), {}, {1, 1}, {1, 1}}));
  return book;
}

class WorkbooksObject final : public ModelObject {
 public:
  explicit WorkbooksObject(std::shared_ptr<State> state) {
    Property(u"Count",
             [state] { return IntegerValue(static_cast<std::int64_t>(state->books.size())); });
    Add(u"Item", [state](Call& call) {
      if (call.args.empty())
        return Fail(u"Item takes a number or a name");
      const Variant& which = call.args[0];
      for (std::size_t i = 0; i < state->books.size(); ++i) {
        const bool match = which.type == 8 ? SameText(state->books[i]->name, which.text)
                                           : NumberOf(which) == static_cast<std::int64_t>(i + 1);
        if (match) {
          call.result = ObjectValue(MakeWorkbookObject(state, state->books[i]));
          return AutomationStatus{};
        }
      }
      return Fail(u"Subscript out of range");
    });
    SetDefault(u"Item");
    Add(u"Add", [state](Call& call) {
      std::shared_ptr<Workbook> book = NewBook(*state);
      state->books.push_back(book);
      state->active = state->books.size() - 1;
      state->Changed();
      call.result = ObjectValue(MakeWorkbookObject(state, book));
      return AutomationStatus{};
    });
    Add(u"Open", [state](Call& call) {
      if (call.args.empty() || call.args[0].type != 8)
        return Fail(u"Open takes a file name");
      const std::u16string& path = call.args[0].text;
      std::optional<std::u16string> contents =
          state->host.readFile ? state->host.readFile(path) : std::nullopt;
      auto book = std::make_shared<Workbook>();
      if (!contents || !Parse(*contents, *book))
        return Fail(u"Open: cannot read " + path);
      book->name = book->fullName = path;
      state->books.push_back(book);
      state->active = state->books.size() - 1;
      Named(state, book, path);
      call.result = ObjectValue(MakeWorkbookObject(state, book));
      return AutomationStatus{};
    });
    items_ = [state] {
      std::vector<Variant> items;
      for (const std::shared_ptr<Workbook>& book : state->books)
        items.push_back(ObjectValue(MakeWorkbookObject(state, book)));
      return items;
    };
  }
};

class WindowObject final : public ModelObject {
 public:
  explicit WindowObject(std::shared_ptr<State> state) {
    Add(u"RangeSelection", [state](Call& call) {
      std::shared_ptr<Workbook> book = state->ActiveBook();
      if (!book)
        return Fail(u"no workbook");
      std::shared_ptr<Sheet> sheet = book->sheets[book->active];
      call.result = ObjectValue(std::make_shared<RangeObject>(
          state, book, sheet, sheet->selectionFirst, sheet->selectionLast));
      return AutomationStatus{};
    });
  }
};

class ApplicationObject final : public ModelObject {
 public:
  explicit ApplicationObject(std::shared_ptr<State> state) : state_(state) {
    Property(u"Name", [] { return TextValue(u"VESK Sheets"); });
    Add(u"Visible", [state](Call& call) {
      if (call.put) {
        state->visible = NumberOf(call.value) != 0;
        state->Changed();
      } else {
        call.result = BooleanValue(state->visible);
      }
      return AutomationStatus{};
    });
    Add(u"DisplayAlerts", [state](Call& call) {
      if (call.put)
        state->displayAlerts = NumberOf(call.value) != 0;
      else
        call.result = BooleanValue(state->displayAlerts);
      return AutomationStatus{};
    });
    Property(u"hWnd", [state] { return IntegerValue(state->host.window); });
    Property(u"Workbooks",
             [state] { return ObjectValue(std::make_shared<WorkbooksObject>(state)); });
    Add(u"ActiveWorkbook", [state](Call& call) {
      std::shared_ptr<Workbook> book = state->ActiveBook();
      if (!book)
        return Fail(u"no workbook is open");
      call.result = ObjectValue(MakeWorkbookObject(state, book));
      return AutomationStatus{};
    });
    Add(u"ActiveSheet", [state](Call& call) {
      std::shared_ptr<Workbook> book = state->ActiveBook();
      if (!book)
        return Fail(u"no workbook is open");
      call.result = ObjectValue(MakeSheetObject(state, book, book->sheets[book->active]));
      return AutomationStatus{};
    });
    Property(u"ActiveWindow",
             [state] { return ObjectValue(std::make_shared<WindowObject>(state)); });
    for (const std::u16string_view name : {u"Worksheets", u"Sheets"}) {
      Add(std::u16string(name), [state](Call& call) {
        std::shared_ptr<Workbook> book = state->ActiveBook();
        if (!book)
          return Fail(u"no workbook is open");
        return SheetsOrSheet(state, book, call.args, call.result);
      });
    }
    for (const std::u16string_view name : {u"Range", u"Cells"}) {
      const bool cells = name == u"Cells";
      Add(std::u16string(name), [state, cells](Call& call) {
        std::shared_ptr<Workbook> book = state->ActiveBook();
        if (!book)
          return Fail(u"no workbook is open");
        return RangeOfSheet(state, book, book->sheets[book->active], call.args, cells, call.result);
      });
    }
    Add(u"Quit", [state](Call& call) {
      state->books.clear();
      state->active = 0;
      call.result = Variant{};
      if (state->host.quit)
        state->host.quit();
      return AutomationStatus{};
    });
    Property(u"Application", [state] { return ObjectValue(MakeApplicationObject(state)); });
  }
  const std::shared_ptr<State>& Data() const { return state_; }

 private:
  std::shared_ptr<State> state_;
};

std::shared_ptr<AutomationObject> MakeApplicationObject(const std::shared_ptr<State>& state) {
  return std::make_shared<ApplicationObject>(state);
}

}  // namespace

std::shared_ptr<AutomationObject> MakeApplication(ModelHost host) {
  auto state = std::make_shared<State>();
  state->host = std::move(host);
  return MakeApplicationObject(state);
}

std::u16string ActiveWorkbookName(const AutomationObject& application) {
  const auto& state = dynamic_cast<const ApplicationObject&>(application).Data();
  std::shared_ptr<Workbook> book = state->ActiveBook();
  return book ? book->name : std::u16string();
}

bool ApplicationVisible(const AutomationObject& application) {
  return dynamic_cast<const ApplicationObject&>(application).Data()->visible;
}

}  // namespace vesk::standin
