// The libraries of built-ins as the program registers them: a library that is there has a
// routine for every row of the table it owns.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "builtins/builtin_table.h"
#include "shell/run_driver.h"
#include "tests/unit/frontend/assembly_test_host.h"
#include "values/unicode.h"

namespace vesk::shell {
namespace {

using builtins::BuiltinOwner;

TEST(BuiltinLibraries, EveryLibraryThatIsThereHasARoutineForEachRowItOwns) {
  testing::AssemblyTestHost env;
  RunDriver driver(env.host, ProgramOptions{});
  const builtins::BuiltinRegistry& registry = driver.Builtins();

  std::set<BuiltinOwner> present;
  std::map<BuiltinOwner, std::string> missing;
  for (int number = 0; number < builtins::kBuiltinCount; ++number) {
    const builtins::BuiltinSpec& spec = builtins::BuiltinSpecOf(number);
    if (registry.RoutineOf(number) != nullptr)
      present.insert(spec.owner);
    else
      missing[spec.owner] += values::Utf16ToUtf8(spec.name) + " ";
  }
  for (const BuiltinOwner owner : present) {
    EXPECT_EQ(missing[owner], "") << "owner " << static_cast<int>(owner);
  }
  // The libraries this program is made of.
  for (const BuiltinOwner owner :
       {BuiltinOwner::kValues, BuiltinOwner::kFiles, BuiltinOwner::kVariables, BuiltinOwner::kLog,
        BuiltinOwner::kWindowIds, BuiltinOwner::kWindowControl, BuiltinOwner::kInput,
        BuiltinOwner::kScreenImages, BuiltinOwner::kProcesses}) {
    EXPECT_TRUE(present.contains(owner)) << "owner " << static_cast<int>(owner);
  }
}

}  // namespace
}  // namespace vesk::shell
