// The file and INI built-ins: FOPEN, FCLOSE, FGET, FPUT, FDELLINE (text files held in
// memory between open and close), GETDIR, and READINI, WRITEINI, DELETEINI.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "builtins/dispatch.h"
#include "platform/ansi_codec.h"
#include "platform/directory_listing.h"
#include "platform/file_system.h"
#include "platform/host.h"

namespace vesk::builtins {

struct FileBuiltinServices {
  platform::FileSystem& files;
  const platform::AnsiCodec& ansi;
  platform::Clock& clock;
  platform::MessagePump& pump;
  platform::DirectoryListing& directories;
  // The running script's name as the main window shows it (e.g. "TOOL.VSK"), from which an
  // empty INI file name takes the script's own INI file; empty when the program runs as an
  // executable built from a script (INI calls without a file name then find no file).
  // Unset: the main window title of the process's constant sources (language/constants.h),
  // empty for a built executable.
  std::function<std::u16string()> scriptName;
  // The largest file FOPEN reads, in bytes. Its lines take about twice its size in memory
  // besides its bytes while it is read, more than a 32-bit process can hold beyond a quarter
  // of its address space. A larger file, or one whose text does not fit in memory, is a file
  // that cannot be opened.
  std::uint64_t maxFileBytes = std::numeric_limits<std::size_t>::max() / 4;
};

// One slot of the open-file table.
struct TFileHoji {
  // 0: opened for reading only; else the encoding code used when the file is written
  // (4 chosen when saving, 8 ANSI, 16 UTF-8, 32 UTF-8 with mark, 64 UTF-16 LE).
  int writeMode = 0;
  bool noFinalLineBreak = false;  // F_NOCR
  bool tabSeparated = false;      // F_TAB
  std::u16string path;            // empty: the slot is free
  std::vector<std::u16string> lines;

  bool Open() const { return !path.empty(); }
};

// The open-file table of one engine, shared by all its script threads. The file built-ins
// run on the main thread; the lock keeps the table whole should anything else touch it.
class FileTable {
 public:
  static constexpr int kSlots = 32;

  explicit FileTable(FileBuiltinServices services) : services_(std::move(services)) {}
  // The table of a program: the host's files, codec, clock and pump, the folder listing of
  // the platform the program is built for (kept by the table), and the script name of the
  // constant sources. Defined apart from the routines: only a program that calls it needs a
  // platform library.
  static std::unique_ptr<FileTable> ForHost(platform::Host& host);
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  const FileBuiltinServices& Services() const { return services_; }

  // End of a run (after an error, a stop or EXITEXIT too): every file still open for writing
  // is written, then every slot is freed. Returns the paths that could not be written; their
  // old contents are unchanged.
  std::vector<std::u16string> CloseAll();

  // The routines of FOPEN, FCLOSE, FGET, FPUT and FDELLINE.
  void Open(BuiltinCall& call);
  void Close(BuiltinCall& call);
  void Get(BuiltinCall& call);
  void Put(BuiltinCall& call);
  void DeleteLine(BuiltinCall& call);

  // For tests: the slot of a file ID (1 to 32).
  const TFileHoji& Slot(int id) const { return slots_.at(static_cast<std::size_t>(id - 1)); }

 private:
  bool ReadInto(TFileHoji& slot, int& detectedEncoding);
  bool ReadWithRetries(TFileHoji& slot, int& detectedEncoding);
  bool WriteOut(const TFileHoji& slot);
  TFileHoji* OpenSlot(std::int64_t id);

  std::unique_ptr<platform::DirectoryListing> ownedListing_;
  FileBuiltinServices services_;
  std::array<TFileHoji, kSlots> slots_;
  std::mutex mutex_;
};

// FOPEN, FCLOSE, FGET, FPUT, FDELLINE and GETDIR.
void RegisterTextFileBuiltins(BuiltinRegistry& registry, FileTable& table);
// READINI, WRITEINI, DELETEINI. WRITEINI and DELETEINI give the byte 1, or the byte 0 when
// the file could not be changed. The services must outlive the registry's use.
void RegisterIniBuiltins(BuiltinRegistry& registry, const FileBuiltinServices& services);

// Every built-in of this family. The table (and through it the services) must outlive the
// registry's use.
inline void RegisterFileBuiltins(BuiltinRegistry& registry, FileTable& table) {
  RegisterTextFileBuiltins(registry, table);
  RegisterIniBuiltins(registry, table.Services());
}

}  // namespace vesk::builtins
