// A registry with the file and INI built-ins over an in-memory file system and a listing of
// made-up folders, for the tests of those built-ins.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "builtins/file_builtins.h"
#include "platform/directory_listing.h"
#include "tests/unit/builtins/fake_builtin_context.h"
#include "tests/unit/support/fake_host.h"
#include "tests/unit/support/memory_file_system.h"
#include "tests/unit/values/test_codec.h"
#include "values/ansi.h"
#include "values/unicode.h"

namespace vesk::testing {

class FakeDirectoryListing : public platform::DirectoryListing {
 public:
  // Folders by their path as GETDIR asks for it (with the final "\"), upper case.
  std::map<std::u16string, std::vector<platform::DirectoryEntry>> folders;
  std::vector<std::u16string> asked;

 private:
  std::optional<std::vector<platform::DirectoryEntry>> DoList(std::u16string_view folder) override {
    asked.emplace_back(folder);
    const auto found = folders.find(values::ToUpperText(folder));
    if (found == folders.end())
      return std::nullopt;
    return found->second;
  }
};

class FileBuiltinsFixture : public ::testing::Test {
 protected:
  FileBuiltinsFixture() { builtins::RegisterFileBuiltins(harness_.registry, table_); }

  values::ScriptValue Run(std::u16string_view call) { return harness_.Run(call); }
  std::string Result(std::u16string_view call) { return Describe(Run(call)); }
  std::vector<std::u16string>& Errors() { return harness_.context.errors; }
  std::string Bytes(std::u16string_view path) { return files_.Bytes(path).value_or("<missing>"); }
  const builtins::TFileHoji& Slot(int id) const { return table_.Slot(id); }

  MemoryFileSystem files_{u"C:\\work"};
  FakeClock clock_;
  CountingMessagePump pump_;
  FakeDirectoryListing listing_;
  // Code page 1252: "é" is ANSI, "Ω" is not.
  const platform::AnsiCodec& codec_ = TestCodec(1252);
  values::ScopedAnsiCodec scopedCodec_{codec_};
  std::u16string scriptName_ = u"TOOL.VSK";
  builtins::FileTable table_{builtins::FileBuiltinServices{files_, codec_, clock_, pump_, listing_,
                                                           [this] { return scriptName_; }}};
  BuiltinHarness harness_;
};

}  // namespace vesk::testing
