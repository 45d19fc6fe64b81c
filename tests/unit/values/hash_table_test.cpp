#include "values/hash_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "language/declarations.h"
#include "tests/unit/language/eval_fixture.h"
#include "values/unicode.h"

namespace vesk::values::testing {
namespace {

std::vector<std::u16string> Keys(const TSZHash& table) {
  std::vector<std::u16string> keys;
  for (std::size_t i = 0; i < table.Count(); ++i)
    keys.push_back(table.KeyAt(i));
  return keys;
}

std::u16string ValueText(const ScriptValue* value) {
  return value ? ToText(*value).value_or(u"array") : u"(none)";
}

TEST(TSZHash, KeyFoldingAndOrder) {
  struct Case {
    const char* what;
    int options;
    std::vector<std::u16string_view> writes;  // key, value as text
    std::vector<std::u16string> keys;
  } const cases[] = {
      {"first form kept", 0, {u"abc", u"1", u"ABC", u"2"}, {u"abc"}},
      {"case kept", kHashCaseCare, {u"abc", u"1", u"ABC", u"2"}, {u"abc", u"ABC"}},
      {"insertion order", 0, {u"b", u"1", u"C", u"2", u"a", u"3"}, {u"b", u"C", u"a"}},
      {"sorted ignoring case", kHashSort, {u"b", u"1", u"C", u"2", u"a", u"3"}, {u"a", u"b", u"C"}},
      {"sorted keeping case",
       kHashSort | kHashCaseCare,
       {u"B", u"1", u"a", u"2", u"b", u"3", u"A", u"4"},
       {u"a", u"A", u"b", u"B"}},
      {"empty key", 0, {u"", u"1", u"x", u"2"}, {u"", u"x"}},
      {"non-ASCII folds",
       0,
       {u"straße", u"1", u"STRASSE", u"2", u"ÄB", u"3", u"äb", u"4"},
       {u"straße", u"STRASSE", u"ÄB"}},
      // A lone surrogate stores as U+FFFD does; a pair stays a character of its own.
      // Keys longer than the folding buffer fold the same way.
      {"long keys fold",
       0,
       {u"abcdefghijklmnopqrstuvwxyz0123456789abcd", u"1",
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD", u"2",
        u"abcdefghijklmnopqrstuvwxyz0123456789abc\u00e4", u"3",
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABC\u00c4", u"4"},
       {u"abcdefghijklmnopqrstuvwxyz0123456789abcd",
        u"abcdefghijklmnopqrstuvwxyz0123456789abc\u00e4"}},
      {"lone surrogates fold",
       kHashCaseCare,
       {u"a\xD800", u"1", u"a\xFFFD", u"2", u"a\xD83D\xDE00", u"3", u"a\xDC00", u"4"},
       {u"a\xD800", u"a\xD83D\xDE00"}},
  };
  for (const Case& c : cases) {
    TSZHash table(c.options);
    for (std::size_t i = 0; i < c.writes.size(); i += 2)
      table.Set(c.writes[i], ScriptValue::String(std::u16string(c.writes[i + 1])));
    EXPECT_EQ(Keys(table), c.keys) << c.what;
  }
  TSZHash table;
  EXPECT_TRUE(table.Set(u"abc", ScriptValue::Real(1)));
  EXPECT_FALSE(table.Set(u"ABC", ScriptValue::Real(2)));
  EXPECT_EQ(ValueText(table.Find(u"aBc")), u"2");
  EXPECT_EQ(ValueText(table.ValueAt(0)), u"2");
}

TEST(TSZHash, RemoveKeepsTheKeyListInStep) {
  TSZHash table;
  for (const std::u16string_view key : {u"one", u"two", u"three"})
    table.Set(key, ScriptValue::String(std::u16string(key)));
  EXPECT_TRUE(table.Remove(u"TWO"));
  EXPECT_FALSE(table.Remove(u"two"));
  EXPECT_EQ(Keys(table), (std::vector<std::u16string>{u"one", u"three"}));
  table.Set(u"two", ScriptValue::Real(2));
  EXPECT_EQ(Keys(table), (std::vector<std::u16string>{u"one", u"three", u"two"}));
  EXPECT_EQ(ValueText(table.ValueAt(2)), u"2");
  table.RemoveAll();
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(table.Find(u"one"), nullptr);
}

TEST(TSZHash, ManyKeysShareBuckets) {
  TSZHash table;
  for (int i = 0; i < 5000; ++i)
    table.Set(u"key" + Utf8ToUtf16(std::to_string(i)), ScriptValue::Real(i));
  EXPECT_EQ(table.Count(), 5000u);
  for (int i = 0; i < 5000; i += 499)
    EXPECT_EQ(ValueText(table.Find(u"KEY" + Utf8ToUtf16(std::to_string(i)))),
              Utf8ToUtf16(std::to_string(i)));
}

// Adds, overwrites and removals in a long deterministic sequence, compared after each step
// with a plain map of the folded keys: entries handed out again after removals, slots of
// removed keys and the growth of the table must never lose or mix up a key.
TEST(TSZHash, AgreesWithAPlainMapThroughManyChanges) {
  for (const int options : {0, kHashCaseCare, kHashSort}) {
    TSZHash table(options);
    std::map<std::u16string, double> model;
    const auto folded = [&](std::u16string key) {
      return (options & kHashCaseCare) != 0 ? key : ToUpperText(key);
    };
    std::uint32_t state = 12345;
    for (int step = 0; step < 20000; ++step) {
      state = state * 1103515245u + 12345u;
      const std::uint32_t pick = (state >> 8) % 700;
      std::u16string key = (pick % 2 != 0 ? u"k" : u"K") + Utf8ToUtf16(std::to_string(pick / 2));
      if ((state >> 24) % 4 == 0) {
        EXPECT_EQ(table.Remove(key), model.erase(folded(key)) == 1) << step;
      } else {
        EXPECT_EQ(table.Set(key, ScriptValue::Real(step)),
                  model.insert_or_assign(folded(key), step).second)
            << step;
      }
      ASSERT_EQ(table.Count(), model.size()) << step;
    }
    for (std::uint32_t pick = 0; pick < 700; ++pick) {
      const std::u16string key = u"k" + Utf8ToUtf16(std::to_string(pick / 2));
      const auto expected = model.find(folded(key));
      const ScriptValue* value = table.Find(key);
      ASSERT_EQ(value != nullptr, expected != model.end()) << options << " " << pick;
      if (value != nullptr) {
        EXPECT_EQ(value->RealPayload(), expected->second) << options << " " << pick;
      }
    }
    for (std::size_t i = 0; i < table.Count(); ++i)
      EXPECT_NE(table.ValueAt(i), nullptr) << options << " " << i;
  }
}

// A value found stays where it is while other keys come and go; borrowed values rely on it.
TEST(TSZHash, ValuesStayWhereTheyAre) {
  TSZHash table;
  table.Set(u"kept", ScriptValue::Real(1));
  const ScriptValue* kept = table.Find(u"KEPT");
  for (int i = 0; i < 5000; ++i)
    table.Set(u"key" + Utf8ToUtf16(std::to_string(i)), ScriptValue::Real(i));
  for (int i = 0; i < 5000; i += 2)
    table.Remove(u"key" + Utf8ToUtf16(std::to_string(i)));
  for (int i = 0; i < 3000; ++i)
    table.Set(u"more" + Utf8ToUtf16(std::to_string(i)), ScriptValue::Real(i));
  EXPECT_EQ(table.Find(u"kept"), kept);
  EXPECT_EQ(ValueText(kept), u"1");
  EXPECT_TRUE(table.Remove(u"kept"));
  EXPECT_EQ(table.Find(u"kept"), nullptr);
  EXPECT_EQ(table.Count(), 5500u);
}

// Slots are rebuilt for the keys in use, while entries of removed keys keep their indexes
// and are handed out again: a table emptied down to a few keys, whose slots then shrink while
// keys come and go, must still tell every entry apart.
TEST(TSZHash, ChurnAfterNearlyEmptying) {
  TSZHash table;
  const auto key = [](const char* stem, int i) { return Utf8ToUtf16(stem + std::to_string(i)); };
  for (int i = 0; i < 6000; ++i)
    table.Set(key("a", i), ScriptValue::Real(i));
  for (int i = 0; i < 6000; ++i) {
    if (i % 1000 != 0)
      table.Remove(key("a", i));
  }
  for (int i = 0; i < 20000; ++i) {
    table.Set(key("c", i), ScriptValue::Real(-i));
    if (i % 10 != 0)
      table.Remove(key("c", i));
  }
  ASSERT_EQ(table.Count(), 6u + 2000u);
  for (int i = 0; i < 6000; ++i) {
    const ScriptValue* value = table.Find(key("A", i));
    ASSERT_EQ(value != nullptr, i % 1000 == 0) << i;
    if (value != nullptr) {
      EXPECT_EQ(value->RealPayload(), i);
    }
  }
  for (int i = 0; i < 20000; ++i) {
    const ScriptValue* value = table.Find(key("C", i));
    ASSERT_EQ(value != nullptr, i % 10 == 0) << i;
    if (value != nullptr) {
      EXPECT_EQ(value->RealPayload(), -i);
    }
  }
}

TEST(TSZHash, BucketCounts) {
  struct Case {
    int requested;
    std::size_t buckets;
  } const cases[] = {{1023, 1021}, {1021, 1021}, {7, 7}, {100, 97}};
  for (const Case& c : cases)
    EXPECT_EQ(TSZHash::BucketCountFor(c.requested), c.buckets) << c.requested;
  EXPECT_EQ(TSZHash().BucketCount(), 1021u);
}

TEST(TSZHash, CopiesAreIndependent) {
  TSZHash original(kHashSort);
  original.Set(u"k", ScriptValue::Real(1));
  TSZHash copy = original;
  copy.Set(u"k", ScriptValue::Real(2));
  copy.Set(u"a", ScriptValue::Real(3));
  EXPECT_EQ(ValueText(original.Find(u"k")), u"1");
  EXPECT_EQ(original.Count(), 1u);
  EXPECT_EQ(Keys(copy), (std::vector<std::u16string>{u"a", u"k"}));

  // A table with removed keys copies only what it holds, by construction and by assignment.
  TSZHash holes;
  for (const std::u16string_view key : {u"x", u"y", u"z"})
    holes.Set(key, ScriptValue::String(std::u16string(key)));
  holes.Remove(u"y");
  TSZHash assigned(kHashCaseCare);
  assigned.Set(u"old", ScriptValue::Real(0));
  assigned = holes;
  const TSZHash constructed(holes);
  holes.Set(u"x", ScriptValue::Real(9));
  for (const TSZHash* table : {static_cast<const TSZHash*>(&assigned), &constructed}) {
    EXPECT_EQ(Keys(*table), (std::vector<std::u16string>{u"x", u"z"}));
    EXPECT_EQ(ValueText(table->Find(u"X")), u"x");
    EXPECT_EQ(table->Find(u"y"), nullptr);
    EXPECT_EQ(table->Find(u"old"), nullptr);
    EXPECT_FALSE(table->KeepsCase());
  }
  TSZHash moved(std::move(holes));
  EXPECT_EQ(ValueText(moved.Find(u"x")), u"9");
  EXPECT_EQ(holes.Count(), 0u);  // NOLINT(bugprone-use-after-move): left empty
  EXPECT_EQ(holes.Find(u"x"), nullptr);
}

// The stamp of a list of tables says whether a table found by name is still the one the name
// gives: it changes when a table is added or the list is cleared, copied or moved, and not
// when a table is only emptied by declaring it again.
TEST(HashTableList, StampFollowsTheSetOfTables) {
  HashTableList list;
  HashTableList other;
  other.Declare(u"O", 0);
  struct Step {
    const char* what;
    std::function<void()> change;
    bool changes;
  } const steps[] = {
      {"new table", [&] { list.Declare(u"A", 0); }, true},
      {"declared again", [&] { list.Declare(u"A", 0).Set(u"k", ScriptValue::Real(1)); }, false},
      {"found", [&] { list.Find(u"A"); }, false},
      {"second table", [&] { list.Declare(u"B", 0); }, true},
      {"copied over", [&] { list = other; }, true},
      {"moved over", [&] { list = HashTableList(other); }, true},
      {"cleared", [&] { list.Clear(); }, true},
  };
  for (const Step& step : steps) {
    const std::uint64_t before = list.Stamp();
    step.change();
    EXPECT_EQ(list.Stamp() != before, step.changes) << step.what;
  }
  const HashTableList copy(other);
  EXPECT_NE(copy.Stamp(), other.Stamp());
  EXPECT_NE(copy.Find(u"O"), other.Find(u"O"));
}

class ScriptHashTables : public EvalTest {
 protected:
  std::u16string Read(std::u16string_view expression, EvalFrame* frame = nullptr) {
    host.errors.clear();
    const EvalResult result = Run(expression, frame);
    if (result.error)
      return u"error: " + (host.errors.empty() ? std::u16string(u"(silent)") : host.errors[0]);
    return TextOf(result.value) + u" (" + Utf8ToUtf16(std::to_string(result.value.KindCode())) +
           u")";
  }
};

TEST_F(ScriptHashTables, AccessForms) {
  ASSERT_TRUE(DeclareHashTables(evaluator, u"H, S = HASH_SORT OR HASH_CASECARE", Global(), true));
  Set(u"H[\"b\"]", ScriptValue::Real(2));
  Set(u"H[\"a\"]", ScriptValue::String(u"one"));
  Set(u"H[1 + 1]", ScriptValue::Real(4));
  struct Case {
    std::u16string_view expression;
    std::u16string_view result;
  } const cases[] = {
      {u"H[\"B\"]", u"2 (5)"},
      {u"H[\"missing\"]", u" (0)"},
      {u"H[2]", u"4 (5)"},
      {u"H[0, HASH_KEY]", u"b (8)"},
      {u"H[1, HASH_VAL]", u"one (8)"},
      {u"H[2, HASH_KEY]", u"2 (8)"},
      {u"H[3, HASH_KEY]", u"error: H: It is outside the range"},
      {u"H[-1, HASH_VAL]", u"error: H: It is outside the range"},
      {u"H[\"a\", HASH_EXISTS]", u"1 (17)"},
      {u"H[\"z\", HASH_EXISTS]", u"0 (17)"},
      {u"H[\"a\", 5]", u"error: H: Specification is wrong"},
      {u"H[\"a\", HASH_REMOVE]", u"1 (17)"},
      {u"H[\"a\", HASH_REMOVE]", u"0 (17)"},
      {u"H[\"a\"]", u" (0)"},
      {u"H", u"error: It isn't defined: H"},
      {u"H[\"b\"] + H[\"b\", HASH_REMOVE] + H[\"b\"]", u"3 (5)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Utf16ToUtf8(Read(c.expression)), Utf16ToUtf8(c.result)) << Utf16ToUtf8(c.expression);

  Set(u"S[\"b\"]", ScriptValue::Real(1));
  Set(u"S[\"B\"]", ScriptValue::Real(2));
  Set(u"S[\"a\"]", ScriptValue::Real(3));
  EXPECT_EQ(Read(u"S[0, HASH_KEY] + S[1, HASH_KEY] + S[2, HASH_KEY]"), u"abB (8)");

  Set(u"S", Run(u"HASH_REMOVEALL").value);
  EXPECT_EQ(Read(u"S[\"a\", HASH_EXISTS]"), u"0 (17)");
}

TEST_F(ScriptHashTables, LocalTablesAndRedeclaration) {
  EvalFrame function;
  ASSERT_TRUE(DeclareHashTables(evaluator, u"L", function, false));
  Set(u"L[\"k\"]", ScriptValue::Real(1), &function);
  EXPECT_EQ(Read(u"L[\"K\"]", &function), u"1 (5)");
  EXPECT_EQ(Read(u"L[\"K\"]"), u"error: It isn't defined: L");
  ASSERT_TRUE(DeclareHashTables(evaluator, u"L", function, false));
  EXPECT_EQ(Read(u"L[\"k\", HASH_EXISTS]", &function), u"0 (17)");
}

TEST_F(ScriptHashTables, DeclarationErrors) {
  ASSERT_TRUE(DeclareConstant(evaluator, u"K = 1"));
  Set(u"V", ScriptValue::Real(1));
  struct Case {
    std::u16string_view items;
    std::u16string_view error;
  } const cases[] = {
      {u"T1 = 5", u"5: Specification is wrong"},
      {u"T2 = HASH_SORT + 1", u"HASH_SORT + 1: Specification is wrong"},
      {u"K", u"It has already been defined: K"},
      {u"V", u"It has already been defined: V"},
      {u"T3[1]", u"SyntaxError-37"},
  };
  for (const Case& c : cases) {
    host.errors.clear();
    EXPECT_FALSE(DeclareHashTables(evaluator, c.items, Global(), true));
    EXPECT_EQ(host.errors, std::vector<std::u16string>{std::u16string(c.error)})
        << Utf16ToUtf8(c.items);
  }
  host.japanese = true;
  host.errors.clear();
  EXPECT_FALSE(DeclareHashTables(evaluator, u"T4 = 3", Global(), false));
  EXPECT_EQ(host.errors, std::vector<std::u16string>{u"3：指定が間違っています"});
}

}  // namespace
}  // namespace vesk::values::testing

namespace vesk::values::testing {
namespace {

TEST_F(ScriptHashTables, ModuleTablesAreQualified) {
  store.AddModuleName(u"M");
  ASSERT_TRUE(DeclareHashTables(evaluator, u"H", Global(), true, u"M"));
  ASSERT_TRUE(DeclareHashTables(evaluator, u"H", Global(), true));
  EvalFrame inModule;
  inModule.moduleName = u"M";
  Set(u"H[\"k\"]", ScriptValue::Real(1), &inModule);
  Set(u"H[\"k\"]", ScriptValue::Real(2));
  EXPECT_EQ(Read(u"H[\"k\"]", &inModule), u"1 (5)");
  EXPECT_EQ(Read(u"THIS.H[\"k\"]", &inModule), u"1 (5)");
  EXPECT_EQ(Read(u"GLOBAL.H[\"k\"]", &inModule), u"2 (5)");
  EXPECT_EQ(Read(u"M.H[\"k\"]"), u"1 (5)");
}

}  // namespace
}  // namespace vesk::values::testing
