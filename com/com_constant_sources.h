// The computed constant COM_ERR_FLG, answered from the COM session; every other source is
// asked of the sources it wraps.
#pragma once

#include <string>

#include "com/com_session.h"
#include "language/constants.h"

namespace vesk::com {

class ComConstantSources final : public values::ConstantSources {
 public:
  // Both must outlive this object.
  ComConstantSources(const ComSession& session, values::ConstantSources& rest)
      : session_(session), rest_(rest) {}

  bool ComErrorFlag() override { return session_.ErrorFlag(); }
  int ScreenWidth() override { return rest_.ScreenWidth(); }
  int ScreenHeight() override { return rest_.ScreenHeight(); }
  int ColorDepth() override { return rest_.ColorDepth(); }
  int CursorX() override { return rest_.CursorX(); }
  int CursorY() override { return rest_.CursorY(); }
  std::u16string WindowsDirectory() override { return rest_.WindowsDirectory(); }
  std::u16string SystemDirectory() override { return rest_.SystemDirectory(); }
  std::u16string CurrentDirectory() override { return rest_.CurrentDirectory(); }
  std::u16string ProgramDirectory() override { return rest_.ProgramDirectory(); }
  std::u16string AppDataDirectory() override { return rest_.AppDataDirectory(); }
  std::u16string MainWindowTitle() override { return rest_.MainWindowTitle(); }
  bool IsBuiltExecutable() override { return rest_.IsBuiltExecutable(); }

 private:
  const ComSession& session_;
  values::ConstantSources& rest_;
};

}  // namespace vesk::com
