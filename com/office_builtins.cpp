// GETACTIVEOLEOBJ and the Excel functions.
#include "com/office_builtins.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "com/builtin_side.h"
#include "com/com_object.h"
#include "com/excel_address.h"
#include "com/variant_conversion.h"
#include "language/variables.h"
#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::com {
namespace {

using platform::Variant;
using values::ScriptValue;

constexpr int kEnterKey = 0x0D;
constexpr int kUpKey = 0x26;
constexpr int kAttempts = 5;
constexpr std::u16string_view kExcelProgId = u"EXCEL.APPLICATION";
constexpr std::u16string_view kExcelWindowClass = u"XLMAIN";

// A failed automation step; the message follows "COM_Error:" where it is reported.
struct Fault {
  std::u16string message;
};

Variant Text(std::u16string_view text) {
  Variant variant;
  variant.type = 8;
  variant.text = std::u16string(text);
  return variant;
}

Variant Integer(std::int64_t value) {
  Variant variant;
  variant.type = 3;
  variant.integer = value;
  return variant;
}

Variant Boolean(bool value) {
  Variant variant;
  variant.type = 11;
  variant.integer = value ? -1 : 0;
  return variant;
}

// An automation object held for a chain of calls; each step throws Fault when it fails.
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::shared_ptr<platform::AutomationObject> object)
      : object_(std::move(object)) {}
  static Handle Of(const ScriptValue& value) {
    const auto* held = value.IsObject() && value.ObjectRef() != nullptr
                           ? dynamic_cast<const ComObject*>(value.ObjectRef().get())
                           : nullptr;
    return held != nullptr ? Handle(held->Shared()) : Handle();
  }
  static Handle Of(const Variant& value) {
    return value.type == 9 || value.type == 13 ? Handle(value.object) : Handle();
  }

  explicit operator bool() const { return object_ != nullptr; }
  ScriptValue Value() const { return ObjectValue(object_); }

  // Method or property read (flags 3), the arguments in script order.
  Variant Get(std::u16string_view name, std::vector<Variant> arguments = {}) const {
    return Invoke(name, platform::kInvokeMethod | platform::kInvokePropertyGet,
                  std::move(arguments), false);
  }
  Handle Object(std::u16string_view name, std::vector<Variant> arguments = {}) const {
    Handle handle = Of(Get(name, std::move(arguments)));
    if (!handle)
      throw Fault{std::u16string(name) +
                  Bilingual(u": オブジェクトではありません", u": not an object")};
    return handle;
  }
  // Whether the object still looks up a member (an application that quit stops answering).
  bool Answers() const {
    const std::u16string probe = u"name";
    std::vector<std::int32_t> ids;
    return object_ && object_->MemberIds(std::span(&probe, 1), ids).ok;
  }
  void Put(std::u16string_view name, Variant value) const {
    std::vector<Variant> arguments{std::move(value)};
    Invoke(name, platform::kInvokePropertyPut, std::move(arguments), true);
  }

 private:
  Variant Invoke(std::u16string_view name, std::uint16_t flags, std::vector<Variant> arguments,
                 bool put) const {
    if (!object_)
      throw Fault{std::u16string(name) +
                  Bilingual(u": オブジェクトではありません", u": not an object")};
    const std::u16string member(name);
    std::vector<std::int32_t> ids;
    platform::AutomationStatus status = object_->MemberIds(std::span(&member, 1), ids);
    std::reverse(arguments.begin(), arguments.end());
    const std::int32_t putId = platform::kDispatchIdPropertyPut;
    Variant result;
    if (status.ok) {
      status =
          object_->Invoke(ids[0], flags, arguments,
                          put ? std::span(&putId, 1) : std::span<const std::int32_t>(), result);
    }
    if (!status.ok)
      throw Fault{member + u": " + status.message};
    return result;
  }

  std::shared_ptr<platform::AutomationObject> object_;
};

// A result's text form (empty for objects and arrays).
std::u16string TextOf(const Variant& value) {
  if (value.type == 8)
    return value.text;
  return values::ToText(FinalResult(FromVariant(value))).value_or(std::u16string());
}

std::int64_t IntegerOf(const Variant& value) {
  switch (value.type) {
    case 4:
    case 5:
    case 7:
    case 14:
      return static_cast<std::int64_t>(value.real);
    case 8:
      return 0;
    default:
      return value.integer;
  }
}

// A short wait with window messages processed: the program stays responsive while an
// application is waited for.
void Breathe(builtins::BuiltinContext& context, int milliseconds, int rounds) {
  context.Wait(milliseconds);
  for (int i = 0; i < rounds; ++i)
    context.PumpMessages();
}

// The part of a built-in's work that talks to automation: the session, the host and the
// caller.
class OfficeCall {
 public:
  OfficeCall(ComSession& session, OfficeHost& host, builtins::BuiltinCall& call)
      : session_(session), host_(host), call_(call), side_(call.context) {}

  const builtins::BuiltinArguments& Args() const { return call_.args; }
  builtins::BuiltinContext& Context() { return call_.context; }
  ComSession& Session() { return session_; }
  OfficeHost& Host() { return host_; }
  BuiltinSide& Side() { return side_; }

  Handle Application() const { return Handle::Of(call_.args.Value(1)); }

  // Reads ActiveSheet; when that fails, Excel is taken to be editing a cell: Enter and the
  // Up arrow go to its window, and ActiveSheet is tried again up to 9 times.
  void Wake(const Handle& application) {
    try {
      application.Get(u"ActiveSheet");
      return;
    } catch (const Fault&) {
    }
    std::int64_t window = 0;
    try {
      window = IntegerOf(application.Get(u"hWnd"));
    } catch (const Fault&) {
      window = host_.WindowOfClass(kExcelWindowClass);
    }
    if (window != 0) {
      host_.PostKey(window, kEnterKey);
      host_.PostKey(window, kUpKey);
    }
    for (int i = 0; i < 9; ++i) {
      Breathe(call_.context, 20, 20);
      try {
        application.Get(u"ActiveSheet");
        return;
      } catch (const Fault&) {
      }
    }
  }

  // The access, wake step included, tried up to five times; false when every attempt failed.
  bool Retry(const std::function<void()>& access) {
    for (int attempt = 0; attempt < kAttempts && !call_.context.Stopping(); ++attempt) {
      try {
        access();
        return true;
      } catch (const Fault&) {
        Breathe(call_.context, 20, 20);
      }
    }
    return false;
  }

  // The failure of XLGETDATA and XLSETDATA after the last attempt.
  void FailAfterAttempts() {
    session_.Fail(side_,
                  std::u16string(call_.spec.name) +
                      Bilingual(u" Error:例外が発生しました", u" Error:exception was generated"));
  }

 private:
  ComSession& session_;
  OfficeHost& host_;
  builtins::BuiltinCall& call_;
  BuiltinSide side_;
};

Handle Created(ComSession& session, std::u16string_view progId) {
  ScriptValue object;
  const platform::AutomationStatus status = session.Create(progId, object);
  if (!status.ok)
    throw Fault{status.message + u": " + std::u16string(progId)};
  return Handle::Of(object);
}

// --- GETACTIVEOLEOBJ

std::u16string Upper(std::u16string_view text) {
  return values::ToUpperText(text);
}

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

// The n-th window of the shell whose document title (or URL) contains the title; only
// Internet Explorer's windows when `browserOnly`.
Handle ShellWindow(ComSession& session, std::u16string_view title, std::int64_t n,
                   bool browserOnly) {
  const Handle windows = Created(session, u"Shell.Application").Object(u"Windows");
  const std::int64_t count = IntegerOf(windows.Get(u"Count"));
  std::int64_t matches = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    try {
      const Handle window = Handle::Of(windows.Get(u"Item", {Integer(i)}));
      if (!window)
        continue;
      if (browserOnly && !Upper(TextOf(window.Get(u"FullName"))).ends_with(u"IEXPLORE.EXE"))
        continue;
      if (!title.empty()) {
        const Handle document = window.Object(u"Document");
        std::u16string shown = Upper(TextOf(document.Get(u"Title")));
        if (shown.empty())
          shown = Upper(TextOf(document.Get(u"URL")));
        if (!Contains(shown, title))
          continue;
      }
      if (++matches == n)
        return window;
    } catch (const Fault&) {
      // An entry that cannot be read is skipped.
    }
  }
  return {};
}

// The application of the first recent Office document whose shortcut's name contains the
// title: the shortcut's target is bound by its file name, as the system binds a document
// name (the running document registered under it).
Handle RecentDocumentApplication(ComSession& session, std::u16string_view upperTitle) {
  const std::u16string title = DocumentTitle(upperTitle);
  const Handle files = Created(session, u"Scripting.FileSystemObject");
  const Handle shell = Created(session, u"WScript.Shell");
  std::u16string folder = TextOf(shell.Get(u"ExpandEnvironmentStrings", {Text(u"%APPDATA%")}));
  // Some systems count the terminating NUL into the expanded text.
  folder = folder.substr(0, folder.find(u'\0')) + u"\\Microsoft\\Office\\Recent";
  const Handle listed = files.Object(u"GetFolder", {Text(folder)}).Object(u"Files");
  ScriptValue collection = listed.Value();
  std::vector<Variant> items;
  platform::AutomationObject* object = AutomationObjectOf(collection);
  const platform::AutomationStatus status = object->Enumerate(items);
  if (!status.ok)
    throw Fault{status.message};
  for (const Variant& item : items) {
    const Handle file = Handle::Of(item);
    if (!file || !RecentFileMatches(TextOf(file.Get(u"Name")), title))
      continue;
    std::u16string target;
    const platform::AutomationStatus resolved =
        session.ShortcutTarget(TextOf(file.Get(u"Path")), target);
    if (!resolved.ok)
      throw Fault{resolved.message};
    ScriptValue document;
    const platform::AutomationStatus bound = session.BindFile(target, document);
    if (!bound.ok)
      throw Fault{bound.message + u": " + target};
    const Handle application = Handle::Of(document).Object(u"Application");
    if (IntegerOf(application.Get(u"Visible")) == 0) {
      // Bound by starting a new, hidden instance: not the running one the script means.
      application.Get(u"Quit");
      throw Fault{Bilingual(u"アプリケーションが表示されていません: ",
                            u"the application is not visible: ") +
                  target};
    }
    return application;
  }
  return {};
}

void GetActiveOleObject(OfficeCall& office, builtins::BuiltinCall& call,
                        const std::function<void()>& objectObtained) {
  const builtins::BuiltinArguments& args = office.Args();
  const std::u16string progId = Upper(args.Text(1));
  const std::u16string title = ActiveObjectTitle(args.Text(2));
  const std::int64_t n = std::max<std::int64_t>(1, args.Integer(3));
  Handle found;
  std::optional<std::u16string> failure;
  try {
    if (progId.empty()) {
      found = ShellWindow(office.Session(), title, n, false);
    } else if (Contains(progId, u"INTERNETEXPLORER.APPLICATION")) {
      found = ShellWindow(office.Session(), title, n, true);
    } else if (!title.empty() && (progId == kExcelProgId || progId == u"ACCESS.APPLICATION" ||
                                  progId == u"WORD.APPLICATION")) {
      found = RecentDocumentApplication(office.Session(), title);
    } else {
      if (!title.empty())
        office.Host().BringTitledWindowForward(title, office.Context());
      Breathe(office.Context(), 20, 20);
      ScriptValue active;
      const platform::AutomationStatus status = office.Session().GetActive(args.Text(1), active);
      if (!status.ok)
        throw Fault{status.message + u": " + std::u16string(args.Text(1))};
      found = Handle::Of(active);
    }
  } catch (const Fault& fault) {
    failure = fault.message;
  }
  objectObtained();
  if (failure) {
    office.Session().Fail(office.Side(), u"COM_Error:" + *failure);
  } else if (!found) {
    office.Session().Fail(office.Side(), u"COM_Error");
  } else {
    call.result = found.Value();
  }
}

// --- Excel

// Where XLGETDATA and XLSETDATA read or write: an address (empty: the selection, after the
// sheet argument was activated) and the sheet name (empty: the active sheet).
struct Target {
  std::u16string address;
  std::u16string sheet;
};

// The address and sheet of the arguments from `first` on: row and column, or an address
// text, then the sheet.
Target TargetOf(const builtins::BuiltinArguments& args, int first) {
  Target target;
  if (args.Text(first).empty())
    return target;
  if (args.Integer(first) >= 1 && args.Integer(first + 1) >= 1) {
    target.address = CellAddress(args.Integer(first), args.Integer(first + 1));
    target.sheet = std::u16string(args.Text(first + 2));
  } else {
    target.address = std::u16string(args.Text(first));
    target.sheet = std::u16string(args.Text(first + 2));
    if (target.sheet.empty() && args.Integer(first + 1) == 0)
      target.sheet = std::u16string(args.Text(first + 1));
  }
  return target;
}

// The range a target names; without an address the sheet argument (position `sheetAt`)
// is activated and the selection is the range.
Handle RangeOf(const Handle& application, const Target& target,
               const builtins::BuiltinArguments& args, int sheetAt) {
  std::u16string address = target.address;
  if (address.empty()) {
    const Handle workbook = application.Object(u"ActiveWorkbook");
    if (args.Integer(sheetAt) >= 1)
      workbook.Object(u"Worksheets", {Integer(args.Integer(sheetAt))}).Get(u"Activate");
    else if (!args.Text(sheetAt).empty())
      workbook.Object(u"Worksheets", {Text(args.Text(sheetAt))}).Get(u"Activate");
    address = TextOf(application.Object(u"ActiveWindow").Object(u"RangeSelection").Get(u"Address"));
  }
  if (!target.sheet.empty() && !target.address.empty())
    return application.Object(u"Worksheets", {Text(target.sheet)})
        .Object(u"Range", {Text(address)});
  return application.Object(u"Range", {Text(address)});
}

void XlGetData(OfficeCall& office, builtins::BuiltinCall& call) {
  const Handle application = office.Application();
  const Target target = TargetOf(office.Args(), 2);
  ScriptValue value;
  const bool done = office.Retry([&] {
    office.Wake(application);
    value = FinalResult(FromVariant(RangeOf(application, target, office.Args(), 4).Get(u"Value")));
  });
  if (done) {
    call.result = std::move(value);
  } else {
    office.FailAfterAttempts();
  }
}

// The table of a declared array named by the argument: a two-dimensional array gives its
// elements [1][1] to [r][c], a one-dimensional one one row of [1] to [c]; nullopt when the
// text names no such array.
std::optional<Variant> NamedArrayTable(builtins::BuiltinContext& context, std::u16string_view name,
                                       bool& failed) {
  name = values::TrimBlanks(name);
  if (!values::IsPlainIdentifier(name))
    return std::nullopt;
  const std::optional<builtins::VariableShape> shape = context.FindVariable(name);
  if (!shape || !shape->declaredBounds || shape->bounds.empty() || shape->bounds.size() > 2)
    return std::nullopt;
  const bool twoDimensions = shape->bounds.size() == 2;
  const std::int32_t rows = twoDimensions ? shape->bounds[0].upper : 1;
  const std::int32_t columns = shape->bounds.back().upper;
  Variant table;
  table.type = Variant::kArray;
  table.bounds = {{1, std::max(rows, 0)}, {1, std::max(columns, 0)}};
  // The first index varies fastest.
  for (std::int32_t column = 1; column <= columns; ++column) {
    for (std::int32_t row = 1; row <= rows; ++row) {
      std::u16string element(name);
      if (twoDimensions)
        element += u"[" + values::RealToText(row) + u"]";
      element += u"[" + values::RealToText(column) + u"]";
      std::optional<ScriptValue> value = context.Evaluate(element);
      if (!value) {
        failed = true;
        return std::nullopt;
      }
      table.elements.push_back(ToArgument(*value));
    }
  }
  return table;
}

void XlSetData(OfficeCall& office, builtins::BuiltinCall& call) {
  const Handle application = office.Application();
  Target target = TargetOf(office.Args(), 3);
  bool failed = false;
  std::optional<Variant> value = NamedArrayTable(call.context, office.Args().Text(2), failed);
  if (failed)
    return;
  if (!value) {
    std::optional<ScriptValue> evaluated = call.context.Evaluate(office.Args().Text(2));
    if (!evaluated)
      return;
    value = ToArgument(*evaluated);
  }
  if (value->type == Variant::kArray && value->bounds.size() == 2 && !target.address.empty()) {
    target.address =
        ExtendAddress(target.address, value->bounds[0].first + value->bounds[0].second - 1,
                      value->bounds[1].first + value->bounds[1].second - 1);
  }
  const bool done = office.Retry([&] {
    office.Wake(application);
    RangeOf(application, target, office.Args(), 5).Put(u"Value", *value);
  });
  if (done) {
    call.result = ScriptValue::Real(1);
  } else {
    call.result = ScriptValue::Real(0);
    office.FailAfterAttempts();
  }
}

void XlActivate(OfficeCall& office, builtins::BuiltinCall& call) {
  const Handle application = office.Application();
  const builtins::BuiltinArguments& args = office.Args();
  const bool done = office.Retry([&] {
    office.Wake(application);
    std::optional<Variant> workbook;
    if (args.Integer(3) >= 1)
      workbook = Integer(args.Integer(3));
    else if (!args.Text(3).empty())
      workbook = Text(args.Text(3));
    if (workbook) {
      application.Object(u"Workbooks").Object(u"Item", {*workbook}).Get(u"Activate");
      Breathe(call.context, 40, 40);
    }
    std::optional<Variant> sheet;
    if (args.Integer(2) >= 1)
      sheet = Integer(args.Integer(2));
    else if (!args.Text(2).empty())
      sheet = Text(args.Text(2));
    if (sheet) {
      application.Object(u"ActiveWorkbook").Object(u"Worksheets", {*sheet}).Get(u"Activate");
    }
  });
  call.result = ScriptValue::Real(done ? 1 : 0);
}

void XlSheet(OfficeCall& office, builtins::BuiltinCall& call) {
  const Handle application = office.Application();
  const builtins::BuiltinArguments& args = office.Args();
  call.result = ScriptValue::Real(0);
  const std::u16string name(args.Text(2));
  if (name.empty())
    return;
  const bool remove = args.Real(3) != 0;
  double result = 0;
  const bool done = office.Retry([&] {
    office.Wake(application);
    const Handle sheets = application.Object(u"ActiveWorkbook").Object(u"Worksheets");
    const std::int64_t count = IntegerOf(sheets.Get(u"Count"));
    std::int64_t named = 0;
    for (std::int64_t i = 1; i <= count && named == 0; ++i) {
      if (values::EqualsIgnoreCase(TextOf(sheets.Object(u"Item", {Integer(i)}).Get(u"Name")), name))
        named = i;
    }
    result = 0;
    if (remove) {
      const std::int64_t number = named != 0 ? named : args.Integer(2);
      if (number < 1 || number > count)
        return;
      const Variant alerts = application.Get(u"DisplayAlerts");
      application.Put(u"DisplayAlerts", Boolean(false));
      sheets.Object(u"Item", {Integer(number)}).Get(u"Delete");
      application.Put(u"DisplayAlerts", Boolean(IntegerOf(alerts) != 0));
    } else {
      if (named != 0)
        return;
      const Variant last = sheets.Get(u"Item", {Integer(count)});
      sheets.Object(u"Add", {last}).Put(u"Name", Text(name));
    }
    result = 1;
  });
  call.result = ScriptValue::Real(done ? result : 0);
}

// Quit, and a wait (at most 21 rounds) until the application no longer answers, so that
// a following XLOPEN does not find it on its way out.
void Quit(const Handle& application, builtins::BuiltinContext& context) {
  application.Get(u"Quit");
  for (int round = 0; round < 21 && application.Answers(); ++round)
    Breathe(context, 20, 20);
}

void XlClose(OfficeCall& office, builtins::BuiltinCall& call) {
  const Handle application = office.Application();
  const builtins::BuiltinArguments& args = office.Args();
  call.result = ScriptValue::Real(0);
  std::int64_t count = 0;
  Handle workbooks;
  try {
    office.Wake(application);
    workbooks = application.Object(u"Workbooks");
    count = IntegerOf(workbooks.Get(u"Count"));
  } catch (const Fault&) {
    return;
  }
  const std::u16string_view mode = args.Text(2);
  try {
    if (mode == u"1") {
      // Closing shifts the numbers: the last one goes first.
      for (std::int64_t i = count; i >= 1; --i)
        workbooks.Object(u"Item", {Integer(i)}).Get(u"Close", {Boolean(false)});
      Quit(application, call.context);
    } else if (mode.empty() || mode == u"0") {
      for (std::int64_t i = 1; i <= count; ++i) {
        const Handle workbook = workbooks.Object(u"Item", {Integer(i)});
        if (office.Host().FileExists(TextOf(workbook.Get(u"FullName"))))
          workbook.Get(u"Save");
      }
      Quit(application, call.context);
    } else {
      const std::u16string path = AbsoluteFilePath(mode, office.Host().CurrentDirectory());
      application.Object(u"ActiveWorkbook").Get(u"Close", {Boolean(true), Text(path)});
      if (args.Real(3) == 0)
        Quit(application, call.context);
    }
  } catch (const Fault&) {
    return;
  }
  call.result = ScriptValue::Real(1);
}

// Opens the file in the application unless a workbook of that full name is open already.
void OpenUnlessOpen(const Handle& application, const std::u16string& path) {
  const Handle workbooks = application.Object(u"Workbooks");
  const std::int64_t count = IntegerOf(workbooks.Get(u"Count"));
  const std::u16string upperPath = Upper(path);
  for (std::int64_t i = 1; i <= count; ++i) {
    if (Upper(TextOf(workbooks.Object(u"Item", {Integer(i)}).Get(u"FullName"))) == upperPath)
      return;
  }
  workbooks.Get(u"Open", {Text(path)});
}

std::u16string CannotStart() {
  return Bilingual(u"EXCEL を起動できません", u"EXCEL cannot be started");
}

void XlOpen(OfficeCall& office, builtins::BuiltinCall& call,
            const std::function<void()>& objectObtained) {
  objectObtained();
  call.result = NoValueMarker();
  const builtins::BuiltinArguments& args = office.Args();
  std::u16string_view file = args.Text(1);
  std::u16string_view flag = args.Text(2);
  if (file == u"0" || file == u"1")
    std::swap(file, flag);
  ComSession& session = office.Session();
  builtins::BuiltinContext& context = office.Context();
  auto create = [&]() -> std::optional<Handle> {
    try {
      return Created(session, kExcelProgId);
    } catch (const Fault&) {
      context.ReportError(CannotStart());
      return std::nullopt;
    }
  };
  const std::u16string path =
      file.empty() ? std::u16string() : AbsoluteFilePath(file, office.Host().CurrentDirectory());
  const std::u16string notFound = u"Not Found: " + path;
  if (flag != u"1" && !file.empty() && !office.Host().FileExists(path)) {
    context.ReportError(notFound);
    return;
  }
  Handle application;
  try {
    if (flag == u"1") {
      std::optional<Handle> created = create();
      if (!created)
        return;
      application = *created;
      application.Put(u"Visible", Boolean(true));
    } else if (!file.empty()) {
      if (office.Host().WindowOfClass(kExcelWindowClass) != 0) {
        // A running Excel: the document bound by its name gives it, else the running one.
        ScriptValue document;
        if (session.BindFile(path, document).ok) {
          const Handle workbook = Handle::Of(document);
          try {
            application = workbook.Object(u"Application");
          } catch (const Fault&) {
            Breathe(context, 20, 20);
            application = workbook.Object(u"Application");
          }
        } else {
          ScriptValue active;
          if (session.GetActive(kExcelProgId, active).ok)
            application = Handle::Of(active);
        }
      }
      if (!application) {
        std::optional<Handle> created = create();
        if (!created)
          return;
        application = *created;
      }
      application.Put(u"Visible", Boolean(true));
    } else {
      ScriptValue active;
      if (session.GetActive(kExcelProgId, active).ok) {
        application = Handle::Of(active);
        application.Put(u"Visible", Boolean(true));
      } else {
        std::optional<Handle> created = create();
        if (!created)
          return;
        application = *created;
        application.Put(u"Visible", Boolean(true));
        application.Object(u"Workbooks").Get(u"Add");
      }
    }
  } catch (const Fault&) {
    if (!application) {
      context.ReportError(CannotStart());
      return;
    }
  }
  call.result = application.Value();
  if (file.empty()) {
    if (flag == u"1") {
      try {
        application.Object(u"Workbooks").Get(u"Add");
      } catch (const Fault&) {
        context.ReportError(CannotStart());
      }
    }
    return;
  }
  try {
    if (flag == u"1")
      application.Object(u"Workbooks").Get(u"Open", {Text(path)});
    else
      OpenUnlessOpen(application, path);
  } catch (const Fault&) {
    context.ReportError(notFound);
  }
}

using OfficeRoutine = void (*)(OfficeCall&, builtins::BuiltinCall&);

}  // namespace

std::u16string ActiveObjectTitle(std::u16string_view title) {
  std::u16string upper = Upper(title);
  for (const std::u16string_view cut :
       {std::u16string_view(u" - MICROSOFT"), std::u16string_view(u" - WINDOWS ")}) {
    const std::size_t at = upper.find(cut);
    if (at != std::u16string::npos)
      upper.resize(at);
  }
  return std::u16string(values::TrimBlanks(upper));
}

std::u16string DocumentTitle(std::u16string_view upperTitle) {
  std::u16string title(upperTitle);
  for (const std::u16string_view decoration :
       {u"MICROSOFT EXCEL -", u"MICROSOFT ACCESS -", u"MICROSOFT WORD -", u"- MICROSOFT EXCEL",
        u"- MICROSOFT ACCESS", u"- MICROSOFT WORD"}) {
    for (std::size_t at = title.find(decoration); at != std::u16string::npos;
         at = title.find(decoration))
      title.erase(at, decoration.size());
  }
  return std::u16string(values::TrimBlanks(title));
}

bool RecentFileMatches(std::u16string_view fileName, std::u16string_view documentTitle) {
  std::u16string name = Upper(fileName);
  if (name.ends_with(u".LNK"))
    name.resize(name.size() - 4);
  return Contains(name, documentTitle);
}

void RegisterOfficeBuiltins(builtins::BuiltinRegistry& registry, ComSession& session,
                            std::shared_ptr<OfficeHost> host,
                            std::function<void()> objectObtained) {
  registry.RegisterBuiltin(u"GETACTIVEOLEOBJ",
                           [&session, host, objectObtained](builtins::BuiltinCall& call) {
                             call.result = NoValueMarker();
                             OfficeCall office(session, *host, call);
                             GetActiveOleObject(office, call, objectObtained);
                           });
  registry.RegisterBuiltin(u"XLOPEN",
                           [&session, host, objectObtained](builtins::BuiltinCall& call) {
                             OfficeCall office(session, *host, call);
                             XlOpen(office, call, objectObtained);
                           });
  const std::array<std::pair<std::u16string_view, OfficeRoutine>, 5> routines{{
      {u"XLCLOSE", XlClose},
      {u"XLACTIVATE", XlActivate},
      {u"XLSHEET", XlSheet},
      {u"XLGETDATA", XlGetData},
      {u"XLSETDATA", XlSetData},
  }};
  for (const auto& [name, routine] : routines) {
    registry.RegisterBuiltin(name, [&session, host, routine](builtins::BuiltinCall& call) {
      OfficeCall office(session, *host, call);
      routine(office, call);
    });
  }
}

}  // namespace vesk::com
