#include "com/dll_caller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "com/dll_buffers.h"
#include "fake_dll_libraries.h"

namespace vesk::com {
namespace {

using platform::ForeignCall;
using platform::ForeignResult;
using testing::FakeDllLibraries;
using values::ScriptValue;

class DllCallerTest : public ::testing::Test {
 protected:
  DllCallerTest() { fake_.AddLibrary(u"test.dll"); }

  DllCallOutcome Call(std::u16string_view definition, std::u16string_view name,
                      std::vector<ScriptValue> values, std::vector<std::u16string> texts = {}) {
    values_ = std::move(values);
    texts.resize(values_.size(), u"v");
    texts_ = std::move(texts);
    std::vector<DllArgument> arguments;
    for (std::size_t i = 0; i < values_.size(); ++i) {
      arguments.push_back({texts_[i], &values_[i]});
    }
    return caller_.Call(definition, name, arguments, false,
                        [this](const std::function<void()>& call) {
                          ++unlockedCalls_;
                          call();
                        });
  }

  FakeDllLibraries fake_;
  DllCaller caller_{fake_};
  std::vector<ScriptValue> values_;
  std::vector<std::u16string> texts_;
  int unlockedCalls_ = 0;
};

TEST_F(DllCallerTest, ConvertsResultsByTheirDeclaredType) {
  fake_.AddFunction("AllOnes", [](ForeignCall&, FakeDllLibraries&) {
    ForeignResult result;
    result.low = 0xFFFFFFFF;
    result.high = 0xFFFFFFFF;
    result.real = 2.5;
    return result;
  });
  const struct {
    const char16_t* result;
    ScriptValue expected;
  } cases[] = {
      {u"int", ScriptValue::Integer(-1)},
      {u"dword", ScriptValue::Real(4294967295.0)},
      {u"word", ScriptValue::Word(65535)},
      {u"wchar", ScriptValue::Word(65535)},
      {u"byte", ScriptValue::Byte(255)},
      {u"longlong", ScriptValue::Real(-1)},
      {u"double", ScriptValue::Real(2.5)},
      {u"extended", ScriptValue::Real(2.5)},
      {u"void", ScriptValue()},
  };
  for (const auto& c : cases) {
    DllCallOutcome outcome = Call(u"):" + std::u16string(c.result) + u":test.dll", u"AllOnes", {});
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.result, c.expected) << std::string(c.result, c.result + 4);
  }
  EXPECT_TRUE(fake_.calls.back().realResult == false);
  EXPECT_EQ(unlockedCalls_, 9);
}

TEST_F(DllCallerTest, TextResultsAreReadWhereTheFunctionPoints) {
  fake_.Place(0x5000, {'h', 'i', 0, 'x'});
  fake_.Place(0x6000, {'w', 0, '!', 0, 0, 0});
  fake_.AddFunction("Ansi", [](ForeignCall&, FakeDllLibraries&) {
    ForeignResult result;
    result.low = 0x5000;
    return result;
  });
  fake_.AddFunction("Wide", [](ForeignCall&, FakeDllLibraries&) {
    ForeignResult result;
    result.low = 0x6000;
    return result;
  });
  fake_.AddFunction("Null", [](ForeignCall&, FakeDllLibraries&) { return ForeignResult{}; });
  EXPECT_EQ(Call(u"):string:test.dll", u"Ansi", {}).result, ScriptValue::String(u"hi"));
  EXPECT_EQ(Call(u"):pwchar:test.dll", u"Wide", {}).result, ScriptValue::String(u"w!"));
  EXPECT_EQ(Call(u"):char:test.dll", u"Null", {}).result, ScriptValue::String(u""));
  EXPECT_EQ(Call(u"):pchar:test.dll", u"Null", {}).result, ScriptValue::String(u""));
}

TEST_F(DllCallerTest, VarArgumentsAndStructureMembersComeBack) {
  // GetCursorPos-like: fills a structure; Upper-like: rewrites a text in place; Add-like:
  // writes through a pointer to a double.
  fake_.AddFunction("Fill", [](ForeignCall& call, FakeDllLibraries& fake) {
    const auto [structure, offset] = fake.Resolve(fake.Pointer(call, 0, 0));
    std::int32_t x = 320;
    std::int32_t y = -7;
    std::memcpy(call.buffers[structure].data() + offset, &x, 4);
    std::memcpy(call.buffers[structure].data() + offset + 4, &y, 4);
    std::memcpy(call.buffers[structure].data() + offset + 8, "ok", 2);
    const auto [text, textOffset] = fake.Resolve(fake.Pointer(call, 0, 4));
    std::memcpy(call.buffers[text].data() + textOffset, "AB\0", 3);
    const auto [real, realOffset] = fake.Resolve(fake.Pointer(call, 0, 8));
    const double value = 6.25;
    std::memcpy(call.buffers[real].data() + realOffset, &value, 8);
    ForeignResult result;
    result.low = 1;
    return result;
  });
  DllCallOutcome outcome =
      Call(u"{var long, var long, string}, var string, var double, long):bool:test.dll", u"Fill",
           {ScriptValue::Real(0), ScriptValue::Real(0), ScriptValue::String(u"--"),
            ScriptValue::String(u"abcd"), ScriptValue::Real(1), ScriptValue::Real(9)});
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result, ScriptValue::Integer(1));
  ASSERT_EQ(outcome.writtenBack.size(), 5u);
  const ScriptValue expected[] = {ScriptValue::Integer(320), ScriptValue::Integer(-7),
                                  ScriptValue::String(u"ok"), ScriptValue::String(u"AB"),
                                  ScriptValue::Real(6.25)};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(outcome.writtenBack[i].argument, i);
    EXPECT_EQ(outcome.writtenBack[i].value, expected[i]);
  }
}

TEST_F(DllCallerTest, VariantsGoByPointerAndVariantResultsAreFilledAndFreed) {
  fake_.Place(0x7000, {4, 0, 0, 0, 'o', 0, 'k', 0, 0, 0});  // a text of the function's
  fake_.AddFunction("Echo", [](ForeignCall& call, FakeDllLibraries& fake) {
    // The argument's variant is a text; the result variant (the last argument) gets a text
    // of the function's own.
    const auto [variant, offset] = fake.Resolve(fake.Pointer(call, 0, 0));
    EXPECT_EQ(ReadAt<std::uint16_t>(call.buffers[variant], offset), 8);  // VT_BSTR
    const auto [text, textOffset] = fake.Resolve(fake.Pointer(call, variant, offset + 8));
    EXPECT_EQ(ReadAt<std::uint32_t>(call.buffers[text], textOffset - 4), 6u);
    const auto [result, resultOffset] = fake.Resolve(fake.Pointer(call, 0, 4));
    std::uint16_t bstr = 8;
    std::uint32_t address = 0x7004;
    std::memcpy(call.buffers[result].data() + resultOffset, &bstr, 2);
    std::memcpy(call.buffers[result].data() + resultOffset + 8, &address, 4);
    return ForeignResult{};
  });
  DllCallOutcome outcome =
      Call(u"variant):variant:test.dll", u"Echo", {ScriptValue::String(u"abc")});
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result, ScriptValue::String(u"ok"));
  EXPECT_EQ(fake_.calls.back().buffers[0].size(), 8u);
  ASSERT_EQ(fake_.cleared.size(), 1u);
  EXPECT_EQ(fake_.cleared[0][0], 8);
}

TEST_F(DllCallerTest, ArraysGoAsSafeArraysAndComeBack) {
  fake_.AddFunction("Same", [](ForeignCall& call, FakeDllLibraries& fake) {
    // The result variant holds the descriptor it was given.
    const auto [result, offset] = fake.Resolve(fake.Pointer(call, 0, 4));
    std::uint16_t type = 0x2000 | 12;
    std::uint32_t descriptor = fake.Pointer(call, 0, 0);
    std::memcpy(call.buffers[result].data() + offset, &type, 2);
    std::memcpy(call.buffers[result].data() + offset + 8, &descriptor, 4);
    return ForeignResult{};
  });
  values::ScriptArray array({values::ArrayBounds{1, 3}});
  array.Elements() = {ScriptValue::Real(1.5), ScriptValue::String(u"two"), ScriptValue::Integer(3)};
  DllCallOutcome outcome =
      Call(u"safearray):safearray:test.dll", u"Same", {ScriptValue::Array(array)});
  ASSERT_FALSE(outcome.error);
  EXPECT_EQ(outcome.result, ScriptValue::Array(array));
}

TEST_F(DllCallerTest, LoadsEachDllOnceAndReleasesThemAtTheEnd) {
  fake_.AddFunction("F", [](ForeignCall&, FakeDllLibraries&) { return ForeignResult{}; });
  Call(u"):test.dll", u"F", {});
  Call(u"int):int:test.dll", u"F", {ScriptValue::Real(1)});
  EXPECT_EQ(fake_.loads, 1);
  caller_.ReleaseAll();
  EXPECT_EQ(fake_.freed.size(), 1u);
  Call(u"):test.dll", u"F", {});
  EXPECT_EQ(fake_.loads, 2);
}

TEST_F(DllCallerTest, LeavesDllsLoadedWhileACallIsStillInside) {
  // The end of the run comes while a script thread is inside the function.
  fake_.AddFunction("Blocks", [this](ForeignCall&, FakeDllLibraries&) {
    caller_.ReleaseAll();
    return ForeignResult{};
  });
  Call(u"):test.dll", u"Blocks", {});
  EXPECT_TRUE(fake_.freed.empty());
  Call(u"):test.dll", u"Blocks", {});
  EXPECT_EQ(fake_.loads, 2);
}

TEST_F(DllCallerTest, ReportsWhatCannotBeCalledAndWhatWentWrongInTheCall) {
  fake_.AddFunction("Greedy", [](ForeignCall&, FakeDllLibraries&) {
    ForeignResult result;
    result.stackDifference = 4;
    return result;
  });
  fake_.AddFunction("Crash", [](ForeignCall&, FakeDllLibraries&) {
    ForeignResult result;
    result.faulted = true;
    result.faultCode = 0xC0000005;
    return result;
  });
  const struct {
    const char16_t* definition;
    const char16_t* name;
    const char16_t* english;  // nullptr: no error
    bool catchable;
  } cases[] = {
      {u"):int:missing.dll", u"F", u"Not DLL: missing.dll", true},
      {u"):int:test.dll", u"Nowhere", u"Not DLL Function: Nowhere", true},
      {u"):wstring:test.dll", u"Nowhere", nullptr, false},
      {u"):bogus:test.dll", u"Crash", u"Definition of the return value of DLL is wrong", false},
      {u"int):int:test.dll", u"Greedy",
       u"DLL:The arguments the function takes / the definition gives (bytes) differ: Greedy (8 / "
       u"4)",
       true},
      {u"):int:test.dll", u"Crash", u"DLL:The function raised an exception: Crash (C0000005)",
       true},
  };
  for (const auto& c : cases) {
    DllCallOutcome outcome = Call(c.definition, c.name, {ScriptValue::Real(1)});
    if (c.english == nullptr) {
      EXPECT_FALSE(outcome.error);
      EXPECT_TRUE(outcome.result.IsEmpty());
      continue;
    }
    ASSERT_TRUE(outcome.error) << std::string(c.name, c.name + 5);
    EXPECT_EQ(outcome.error->english, c.english);
    EXPECT_EQ(outcome.error->catchable, c.catchable);
  }
  // A call with a wrong declaration writes nothing back.
  EXPECT_TRUE(
      Call(u"var int):int:test.dll", u"Greedy", {ScriptValue::Real(1)}).writtenBack.empty());
}

}  // namespace
}  // namespace vesk::com
