// Script errors: the one report path with its TRY handling, and what the user sees.
#include <cassert>
#include <string>

#include "engine/interpreter.h"
#include "values/bilingual.h"
#include "values/unicode.h"

namespace vesk::engine {

void Interpreter::ReportError(values::EvalFrame& vars, std::u16string_view message) {
  Report(FrameOf(vars), message, true);
}

// The message becomes the frame's error message (TRY_ERRMSG). A catchable error waits for
// the frame's TRY blocks, which run once the failing statement has finished; with no TRY
// here but an EXCEPT in a caller, the frame is left and the caller raises the error again.
// Anything else is shown, and the run ends.
void Interpreter::Report(Frame& frame, std::u16string_view message, bool catchable, bool force) {
  if (checkHooks_ != nullptr && checkFrame_ != nullptr) {
    // The check pass: every error is static and stops the check.
    ReportError(checkFrame_->Where(), message, false);
    return;
  }
  if (capture_) {
    if (!captured_) {
      captured_ = std::u16string(message);
    }
    ++frame.reportCount;
    return;
  }
  if ((AbortFlag() && !force) || StopSeen()) {
    return;
  }
  ++frame.reportCount;
  if (catchable && frame.pendingUnwind) {
    return;  // the first error of the statement is the one handled
  }
  frame.vars->tryMessage = message;
  if (catchable) {
    if (!frame.tryStack.empty()) {
      frame.pendingUnwind = true;
      frame.pendingLine = frame.Line();
      return;
    }
    if (frame.activeExceptCount > 0) {
      frame.handlerError = true;
      frame.Exit() = true;
      return;
    }
  }
  Show(&frame, message);
}

void Interpreter::ProcessPendingUnwind(Frame& frame) {
  frame.pendingUnwind = false;
  const std::u16string message = frame.vars->tryMessage;
  frame.Line() = frame.pendingLine;
  if (UnwindOnError(frame) || AbortFlag()) {
    return;
  }
  if (frame.activeExceptCount > 0) {
    frame.handlerError = true;
    RunFinallyBlocks(frame);
    frame.Exit() = true;
    return;
  }
  Show(&frame, message);
}

void Interpreter::Show(const Frame* frame, std::u16string_view message) {
  std::optional<FrameLines> where;
  if (frame != nullptr && frame->HasLines()) {
    where = frame->Where();
  }
  ReportError(where, message, true);
}

// Shows the error with its place, writes it to the log file and ends the run.
void Interpreter::ReportError(std::optional<FrameLines> where, std::u16string_view message,
                              bool force) {
  if ((AbortFlag() && !force) || StopSeen()) {
    return;
  }
  ErrorPlace place{where, currentLineText_, embeddedScript_};
  if (collector_) {
    abort_.store(true);
    collector_(SourcePositionOf(script_, place), ScriptErrorDisplayText(message));
    return;
  }
  const std::u16string composed = ComposeScriptErrorText(message, script_, place);
  // Set first: the other threads stop at their next step, and a second error meanwhile is
  // not shown as well.
  abort_.store(true);
  RunOnMainThread([&] {
    log_.AppendLogFile(composed);
    log_.FlushLogFile();
    // Requests of other threads are served while the box waits for the user.
    EngineUnlocked unlocked(shared_->lock, nullptr);
    host_.dialogs.ShowMessage(ScriptErrorDisplayText(composed), u"VESK");
  });
}

void Interpreter::ReportFailure(const Frame& frame, const std::exception& error) {
  ReportFailure(frame.HasLines() ? std::optional<FrameLines>(frame.Where()) : std::nullopt, error);
}

void Interpreter::ReportFailure(std::optional<FrameLines> where, const std::exception& error) {
  if (IsOutOfMemory(error)) {
    ReportError(where, OutOfMemoryMessage(), false);
    return;
  }
  // Shown once, also after a script error or a stop: what follows a fault is not to be
  // trusted, and the user has to learn that the program failed.
  if (internalError_.exchange(true)) {
    return;
  }
  abort_.store(true);
  const std::u16string what = values::Utf8ToUtf16(error.what());
  ErrorPlace place{where, currentLineText_, embeddedScript_};
  if (collector_) {
    collector_(SourcePositionOf(script_, place), InternalErrorMessage(what));
  } else {
    const std::u16string composed = ComposeInternalErrorText(what, script_, place);
    RunOnMainThread([&] {
      log_.AppendLogFile(composed);
      log_.FlushLogFile();
      EngineUnlocked unlocked(shared_->lock, nullptr);
      host_.dialogs.ShowMessage(ScriptErrorDisplayText(composed), u"VESK");
    });
  }
  // Only a bug of the program gets here: debug and sanitizer builds stop at it.
  assert(!"internal error: an exception escaped the program's own code");
}

void Interpreter::ReportCompileError(std::u16string_view message,
                                     std::u16string_view currentLineText) {
  currentLineText_ = currentLineText;
  ReportError(std::nullopt, message, false);
}

void Interpreter::ShowPlain(std::u16string_view message) {
  RunOnMainThread([&] {
    EngineUnlocked unlocked(shared_->lock, nullptr);
    host_.dialogs.ShowMessage(message, u"VESK");
  });
}

}  // namespace vesk::engine
