// GETACTIVEOLEOBJ and the Excel functions against the stand-in's object model: files in
// memory, a running-object table of one application and its documents, and a host that
// records windows and keys.
#include "com/office_builtins.h"

#include <gtest/gtest.h>

#include <map>

#include "com/builtin_side.h"
#include "com/com_object.h"
#include "tests/programs/excel_standin_model.h"
#include "tests/unit/builtins/fake_builtin_context.h"
#include "tests/unit/com/fake_automation.h"

namespace vesk::testing {
namespace {

using platform::AutomationObject;
using platform::AutomationStatus;
using platform::Variant;
using values::ScriptValue;

constexpr char16_t kBook[] =
    u"VESK-SHEETS\nSHEET\tSheet1\n1\t1\tS\tname\n2\t1\tN\t42\nSHEET\tData\n";

// The model's application, whose ActiveSheet fails a number of times (a cell in edit).
class EditingApplication final : public AutomationObject {
 public:
  explicit EditingApplication(std::shared_ptr<AutomationObject> inner) : inner_(std::move(inner)) {}
  AutomationStatus MemberIds(std::span<const std::u16string> names,
                             std::vector<std::int32_t>& ids) override {
    AutomationStatus status = inner_->MemberIds(names, ids);
    if (status.ok && values::EqualsIgnoreCase(names[0], u"ActiveSheet"))
      activeSheetId_ = ids[0];
    return status;
  }
  AutomationStatus Invoke(std::int32_t id, std::uint16_t flags, std::span<Variant> arguments,
                          std::span<const std::int32_t> namedIds, Variant& result) override {
    if (id == activeSheetId_ && failures > 0) {
      --failures;
      return AutomationStatus::Failure(static_cast<std::int32_t>(0x80010001u), u"busy");
    }
    return inner_->Invoke(id, flags, arguments, namedIds, result);
  }
  AutomationStatus Enumerate(std::vector<Variant>& items) override {
    return inner_->Enumerate(items);
  }
  bool SameObject(const AutomationObject& other) const override { return &other == this; }

  int failures = 0;

 private:
  std::shared_ptr<AutomationObject> inner_;
  std::int32_t activeSheetId_ = -100;
};

class StandInAutomation final : public platform::Automation {
 public:
  AutomationStatus Create(std::u16string_view progId,
                          std::shared_ptr<AutomationObject>& object) override {
    created.emplace_back(progId);
    if (auto extra = others.find(std::u16string(progId)); extra != others.end()) {
      object = extra->second;
      return {};
    }
    if (!creatable || !values::EqualsIgnoreCase(progId, u"EXCEL.APPLICATION"))
      return AutomationStatus::Failure(static_cast<std::int32_t>(0x800401F3u),
                                       u"Invalid class string");
    object = NewApplication();
    return {};
  }
  AutomationStatus GetActive(std::u16string_view progId,
                             std::shared_ptr<AutomationObject>& object) override {
    if (!running || !values::EqualsIgnoreCase(progId, u"EXCEL.APPLICATION"))
      return AutomationStatus::Failure(static_cast<std::int32_t>(0x800401E3u),
                                       u"Operation unavailable");
    object = running;
    return {};
  }
  AutomationStatus ShortcutTarget(std::u16string_view shortcut, std::u16string& target) override {
    shortcuts.emplace_back(shortcut);
    auto found = links.find(std::u16string(shortcut));
    if (found == links.end())
      return AutomationStatus::Failure(static_cast<std::int32_t>(0x80070002u), u"File not found");
    target = found->second;
    return {};
  }
  AutomationStatus BindFile(std::u16string_view path,
                            std::shared_ptr<AutomationObject>& object) override {
    auto found = documents.find(std::u16string(path));
    if (found == documents.end())
      return AutomationStatus::Failure(static_cast<std::int32_t>(0x800401EAu),
                                       u"Moniker cannot open file");
    object = found->second;
    return {};
  }

  std::shared_ptr<EditingApplication> NewApplication() {
    standin::ModelHost host;
    host.readFile = [this](const std::u16string& path) -> std::optional<std::u16string> {
      auto found = files.find(path);
      return found != files.end() ? std::optional(found->second) : std::nullopt;
    };
    host.writeFile = [this](const std::u16string& path, const std::u16string& contents) {
      files[path] = contents;
      ++writes;
      return true;
    };
    host.workbookNamed = [this](const std::shared_ptr<AutomationObject>& book,
                                const std::u16string& path) { documents[path] = book; };
    host.workbookClosed = [this](const std::u16string& path) { documents.erase(path); };
    host.quit = [this] {
      ++quits;
      running.reset();
    };
    host.window = 77;
    auto application = std::make_shared<EditingApplication>(standin::MakeApplication(host));
    running = application;
    return application;
  }

  bool creatable = true;
  std::shared_ptr<AutomationObject> running;
  std::map<std::u16string, std::shared_ptr<AutomationObject>> documents;
  std::map<std::u16string, std::shared_ptr<AutomationObject>> others;
  std::map<std::u16string, std::u16string> files;
  std::map<std::u16string, std::u16string> links;  // shortcut files and their targets
  std::vector<std::u16string> shortcuts;           // the shortcuts resolved
  std::vector<std::u16string> created;
  int writes = 0;
  int quits = 0;
};

class RecordingHost final : public com::OfficeHost {
 public:
  explicit RecordingHost(StandInAutomation& automation) : automation_(automation) {}
  bool BringTitledWindowForward(std::u16string_view title, builtins::BuiltinContext&) override {
    forward.emplace_back(title);
    return true;
  }
  std::int64_t WindowOfClass(std::u16string_view className) override {
    return className == u"XLMAIN" && automation_.running ? 77 : 0;
  }
  void PostKey(std::int64_t window, int key) override { keys.emplace_back(window, key); }
  bool FileExists(std::u16string_view path) override {
    return automation_.files.contains(std::u16string(path));
  }
  std::u16string CurrentDirectory() override { return u"C:\\Work"; }

  std::vector<std::u16string> forward;
  std::vector<std::pair<std::int64_t, int>> keys;

 private:
  StandInAutomation& automation_;
};

class OfficeBuiltinsTest : public ::testing::Test {
 protected:
  OfficeBuiltinsTest() {
    auto host = std::make_shared<RecordingHost>(automation_);
    host_ = host.get();
    com::RegisterOfficeBuiltins(harness_.registry, session_, host, [this] { ++obtained_; });
    automation_.files[u"C:\\WORK\\book.txt"] = kBook;
  }

  ScriptValue Run(std::u16string_view call) { return harness_.Run(call); }
  std::vector<std::u16string>& Errors() { return harness_.context.errors; }
  // XL = XLOPEN(file), checked.
  void Open(std::u16string_view file = u"\"book.txt\"") {
    harness_.context.variables[u"XL"] = Run(u"XLOPEN(" + std::u16string(file) + u")");
    ASSERT_TRUE(com::AutomationObjectOf(harness_.context.variables[u"XL"]) != nullptr);
    ASSERT_TRUE(Errors().empty()) << Utf8(Errors().front());
  }
  std::string Get(std::u16string_view arguments) {
    return Describe(Run(u"XLGETDATA(XL, " + std::u16string(arguments) + u")"));
  }
  // A member chain read or called as a script line would.
  std::string Member(std::u16string_view chain) {
    com::BuiltinSide side(harness_.context);
    return Describe(chain.ends_with(u")") ? session_.Call(side, chain)
                                          : session_.GetValue(side, chain));
  }
  std::shared_ptr<EditingApplication> Application() {
    return std::static_pointer_cast<EditingApplication>(automation_.running);
  }

  StandInAutomation automation_;
  com::ComSession session_{&automation_};
  BuiltinHarness harness_;
  RecordingHost* host_ = nullptr;
  int obtained_ = 0;
};

TEST_F(OfficeBuiltinsTest, CellsAreWrittenAndReadByA1AddressRowAndColumnAndSheetName) {
  Open();
  EXPECT_EQ(obtained_, 1);
  EXPECT_EQ(Get(u"\"A1\""), "8:name");
  EXPECT_EQ(Get(u"2, 1"), "5:42");
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, \"hello\", 3, 2)")), "5:1");
  EXPECT_EQ(Get(u"\"b3\""), "8:hello");
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, 7.5, \"C1\", \"Data\")")), "5:1");
  EXPECT_EQ(Get(u"\"C1\", \"Data\""), "5:7.5");
  EXPECT_EQ(Get(u"1, 3, \"Data\""), "5:7.5");
  EXPECT_EQ(Get(u"\"C1\""), "0:");  // the active sheet is still Sheet1
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OfficeBuiltinsTest, NamedArraysFillTheRangeTheirUpperBoundsGiveLeavingIndexZeroOut) {
  Open();
  FakeBuiltinContext& context = harness_.context;
  context.variables[u"A"] = ScriptValue();
  context.declared[u"A"] = {{0, 2}, {0, 3}};
  for (int r = 0; r <= 2; ++r) {
    for (int c = 0; c <= 3; ++c) {
      context.variables[u"A[" + values::RealToText(r) + u"][" + values::RealToText(c) + u"]"] =
          ScriptValue::Real(r * 10 + c);
    }
  }
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, A, \"c5\")")), "5:1");
  const ScriptValue table = Run(u"XLGETDATA(XL, \"B4:F7\")");
  ASSERT_TRUE(table.IsArray());
  const values::ScriptArray& cells = table.ArrayRef();
  ASSERT_EQ(cells.Dimensions().size(), 2u);
  EXPECT_EQ(cells.Dimensions()[0].lower, 1);
  EXPECT_EQ(cells.Dimensions()[0].upper, 4);
  EXPECT_EQ(cells.Dimensions()[1].upper, 5);
  auto at = [&](std::int32_t row, std::int32_t column) {
    const std::int32_t index[] = {row, column};
    return Describe(*cells.At(index));
  };
  EXPECT_EQ(at(2, 2), "3:11");  // C5 holds a[1][1] (whole numbers go as integers)
  EXPECT_EQ(at(3, 4), "3:23");  // E6 holds a[2][3]
  EXPECT_EQ(at(1, 2), "0:");    // row 4 and column B stay empty: no index 0 is written
  EXPECT_EQ(at(2, 1), "0:");
  EXPECT_EQ(at(4, 2), "0:");
  EXPECT_EQ(at(2, 5), "0:");

  context.variables[u"B"] = ScriptValue();
  context.declared[u"B"] = {{0, 4}};
  for (int i = 0; i <= 4; ++i)
    context.variables[u"B[" + values::RealToText(i) + u"]"] =
        ScriptValue::String(u"b" + values::RealToText(i));
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, B, \"A1\", \"Data\")")), "5:1");
  EXPECT_EQ(Get(u"\"D1\", \"Data\""), "8:b4");
  EXPECT_EQ(Get(u"\"E1\", \"Data\""), "0:");
  EXPECT_EQ(Get(u"\"A2\", \"Data\""), "0:");

  // An explicit range is written as given; a whole table read back goes back as a table.
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, \"x\", \"A1:B2\", \"Data\")")), "5:1");
  EXPECT_EQ(Get(u"\"B2\", \"Data\""), "8:x");
  EXPECT_EQ(Get(u"\"C3\", \"Data\""), "0:");
  context.variables[u"T"] = Run(u"XLGETDATA(XL, \"C5:E6\")");
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, T, \"G1\")")), "5:1");
  EXPECT_EQ(Get(u"\"I2\""), "3:23");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OfficeBuiltinsTest, FailedAccessesAreTriedFiveTimesThenReportedAsTheFunctionsException) {
  Open();
  Get(u"\"A1\", \"NoSuchSheet\"");
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"XLGETDATA Error:exception was generated"});
  EXPECT_TRUE(session_.ErrorFlag());
  Errors().clear();
  session_.IgnoreErrors();
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, 1, \"A0\")")), "5:0");
  EXPECT_TRUE(Errors().empty());
  EXPECT_TRUE(session_.ErrorFlag());
  session_.ReportErrors();
  // Five attempts, each followed by a short wait.
  harness_.context.waits.clear();
  EXPECT_EQ(Describe(Run(u"XLACTIVATE(XL, \"Nope\")")), "5:0");
  EXPECT_EQ(std::count(harness_.context.waits.begin(), harness_.context.waits.end(), 20), 5);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OfficeBuiltinsTest, ACellInEditIsEndedWithEnterAndUpBeforeTheAccess) {
  Open();
  Application()->failures = 3;
  EXPECT_EQ(Get(u"\"A1\""), "8:name");
  const std::vector<std::pair<std::int64_t, int>> keys{{77, 0x0D}, {77, 0x26}};
  EXPECT_EQ(host_->keys, keys);
  EXPECT_EQ(Application()->failures, 0);
}

TEST_F(OfficeBuiltinsTest, SheetsAreAddedBeforeTheLastAndDeletedWithoutAPrompt) {
  Open();
  EXPECT_EQ(Describe(Run(u"XLSHEET(XL, \"New\")")), "5:1");
  EXPECT_EQ(Describe(Run(u"XLSHEET(XL, \"NEW\")")), "5:0");
  EXPECT_EQ(Describe(Run(u"XLSHEET(XL, \"\")")), "5:0");
  EXPECT_EQ(Describe(Run(u"XLACTIVATE(XL, 2)")), "5:1");
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, \"second\", \"A1\")")), "5:1");
  EXPECT_EQ(Get(u"\"A1\", \"New\""), "8:second");  // New stands second, before Data
  // The model refuses to delete while alerts are on: success shows they were off.
  EXPECT_EQ(Describe(Run(u"XLSHEET(XL, \"new\", TRUE)")), "5:1");
  EXPECT_EQ(Member(u"XL.DisplayAlerts"), "2:-1");
  EXPECT_EQ(Describe(Run(u"XLSHEET(XL, \"5\", TRUE)")), "5:0");
  EXPECT_EQ(Describe(Run(u"XLSHEET(XL, 2, 1)")), "5:1");  // by number: Data
  Get(u"\"A1\", \"Data\"");
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"XLGETDATA Error:exception was generated"});
}

TEST_F(OfficeBuiltinsTest, OpeningFindsTheRunningExcelAndAnOpenWorkbook) {
  Open();
  Open(u"\".\\book.txt\"");  // the same file: Excel is running, the workbook open
  EXPECT_EQ(automation_.created.size(), 1u);
  EXPECT_EQ(Member(u"XL.Workbooks.Count"), "3:1");
  EXPECT_EQ(Describe(Run(u"XLOPEN(\"missing.txt\")")), "5:-999999");
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"Not Found: C:\\WORK\\missing.txt"});
  Errors().clear();
  // Flag 1: always a new Excel, here with a new workbook.
  harness_.context.variables[u"XL2"] = Run(u"XLOPEN(1)");
  EXPECT_EQ(automation_.created.size(), 2u);
  EXPECT_EQ(Member(u"XL2.ActiveWorkbook.Name"), "8:Book1");
  // Excel that cannot start is reported also under COM_ERR_IGN, without the flag.
  automation_.running.reset();
  automation_.creatable = false;
  session_.IgnoreErrors();
  EXPECT_EQ(Describe(Run(u"XLOPEN()")), "5:-999999");
  EXPECT_EQ(Errors(), std::vector<std::u16string>{u"EXCEL cannot be started"});
  EXPECT_FALSE(session_.ErrorFlag());
  EXPECT_EQ(obtained_, 5);
}

TEST_F(OfficeBuiltinsTest, ClosingSavesFilesOrDropsEverythingOrSavesUnderANewName) {
  Open();
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, \"changed\", \"A1\")")), "5:1");
  EXPECT_EQ(Describe(Run(u"XLCLOSE(XL)")), "5:1");
  EXPECT_EQ(automation_.quits, 1);
  EXPECT_NE(automation_.files[u"C:\\WORK\\book.txt"].find(u"changed"), std::u16string::npos);

  // Mode 1: three workbooks closed unsaved, then Quit.
  automation_.files[u"C:\\WORK\\book.txt"] = kBook;
  Open();
  Member(u"XL.Workbooks.Add()");
  Member(u"XL.Workbooks.Add()");
  EXPECT_EQ(Describe(Run(u"XLSETDATA(XL, \"lost\", \"A1\")")), "5:1");
  const int writes = automation_.writes;
  EXPECT_EQ(Describe(Run(u"XLCLOSE(XL, 1)")), "5:1");
  EXPECT_EQ(automation_.writes, writes);
  EXPECT_EQ(automation_.quits, 2);
  EXPECT_TRUE(automation_.documents.empty());

  // A file name: the active workbook saved under it; the keep flag keeps Excel.
  Open();
  EXPECT_EQ(Describe(Run(u"XLCLOSE(XL, \"copy.txt\", 1)")), "5:1");
  EXPECT_EQ(automation_.quits, 2);
  EXPECT_TRUE(automation_.files.contains(u"C:\\WORK\\copy.txt"));
  // No workbook left to close under a name: 0.
  EXPECT_EQ(Describe(Run(u"XLCLOSE(XL, \"again.txt\", 1)")), "5:0");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(OfficeBuiltinsTest, RunningObjectsAreFoundByProgIdByTitleAndByRecentDocument) {
  EXPECT_EQ(Describe(Run(u"GETACTIVEOLEOBJ(\"Excel.Application\")")), "5:-999999");
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(Errors()[0].starts_with(u"COM_Error:")) << Utf8(Errors()[0]);
  Errors().clear();
  Open();
  EXPECT_EQ(Run(u"GETACTIVEOLEOBJ(\"Excel.Application\")").KindCode(), 9);
  EXPECT_EQ(Run(u"GETACTIVEOLEOBJ(\"Excel.Application\", \"\")").KindCode(), 9);
  EXPECT_TRUE(host_->forward.empty());

  // A title with another ProgID brings the window forward first.
  automation_.others.clear();
  session_.IgnoreErrors();
  Run(u"GETACTIVEOLEOBJ(\"Other.App\", \"Book.txt - Microsoft Excel\")");
  EXPECT_EQ(host_->forward, std::vector<std::u16string>{u"BOOK.TXT"});
  EXPECT_TRUE(session_.ErrorFlag());
  session_.ReportErrors();

  // Excel with a title: the recent documents' shortcuts name the document.
  auto shell = std::make_shared<FakeObject>();
  auto files = std::make_shared<FakeObject>();
  auto folder = std::make_shared<FakeObject>();
  auto listing = std::make_shared<FakeObject>();
  auto file = [](std::u16string name) {
    auto entry = std::make_shared<FakeObject>();
    entry->Member(u"Name", 1, [name](const InvokeRecord&, std::span<Variant>, Variant& result) {
      result.type = 8;
      result.text = name;
      return AutomationStatus{};
    });
    entry->Member(u"Path", 2, [name](const InvokeRecord&, std::span<Variant>, Variant& result) {
      result.type = 8;
      result.text = u"R:\\Microsoft\\Office\\Recent\\" + name;
      return AutomationStatus{};
    });
    Variant item;
    item.type = 9;
    item.object = entry;
    return item;
  };
  listing->collection = {file(u"other.txt.lnk"), file(u"BOOK.TXT.lnk")};
  auto returns = [](std::shared_ptr<AutomationObject> object) {
    return [object](const InvokeRecord&, std::span<Variant>, Variant& result) {
      result.type = 9;
      result.object = object;
      return AutomationStatus{};
    };
  };
  shell->Member(u"ExpandEnvironmentStrings", 1,
                [](const InvokeRecord&, std::span<Variant>, Variant& result) {
                  result.type = 8;
                  result.text = std::u16string(u"R:\0", 3);  // with the NUL some systems add
                  return AutomationStatus{};
                });
  automation_.links[u"R:\\Microsoft\\Office\\Recent\\BOOK.TXT.lnk"] = u"C:\\WORK\\book.txt";
  files->Member(u"GetFolder", 1, returns(folder));
  folder->Member(u"Files", 1, returns(listing));
  automation_.others[u"WScript.Shell"] = shell;
  automation_.others[u"Scripting.FileSystemObject"] = files;
  EXPECT_EQ(
      Run(u"GETACTIVEOLEOBJ(\"EXCEL.APPLICATION\", \"Microsoft Excel - book.txt\")").KindCode(), 9);
  ASSERT_FALSE(files->journal.empty());
  EXPECT_EQ(files->journal.front().arguments[0].text, u"R:\\Microsoft\\Office\\Recent");
  EXPECT_EQ(automation_.shortcuts,
            std::vector<std::u16string>{u"R:\\Microsoft\\Office\\Recent\\BOOK.TXT.lnk"});
  EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace vesk::testing
