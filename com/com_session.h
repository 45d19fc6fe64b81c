// COM automation as scripts use it: member chains read, called and written, collections
// enumerated, objects created, and the COM error switch and flag. The logic runs against
// the platform's automation interface; the engine supplies what belongs to the script
// (evaluating texts, variables, the WITH target, error reports) through ScriptSide.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation.h"
#include "values/script_value.h"

namespace vesk::com {

// The no-value marker: the result of a COM call that failed.
inline constexpr std::int32_t kNoValueMarker = -999999;
values::ScriptValue NoValueMarker();

// What a member operation needs from the frame that runs it.
class ScriptSide {
 public:
  virtual ~ScriptSide() = default;
  // An expression evaluated in the frame; nullopt after an error (reported).
  virtual std::optional<values::ScriptValue> Evaluate(std::u16string_view expression) = 0;
  // Assigns to a variable or array element as an assignment statement does; false after an
  // error (reported).
  virtual bool Assign(std::u16string_view target, values::ScriptValue value) = 0;
  // Whether a chain's first component names a module (or is THIS or GLOBAL where they
  // apply), so that the head of the chain is its first two components.
  virtual bool NamesModule(std::u16string_view component) = 0;
  // The frame's current WITH target (empty outside WITH).
  virtual const values::ScriptValue& WithTarget() = 0;
  // A catchable script error at the current line.
  virtual void ReportError(std::u16string_view message) = 0;
  // A stop request or an abort: argument evaluation ends early.
  virtual bool Stopping() = 0;
  // Runs an automation call, which may take long, letting other script threads run meanwhile.
  virtual void OutsideScript(const std::function<void()>& call) { call(); }
  // A short wait with window messages processed (the wait after QUIT).
  virtual void WaitWithMessages(int milliseconds) = 0;
};

class ComSession {
 public:
  // Without automation (a build or a test that has none), creating and attaching objects
  // fails with a message that says so.
  explicit ComSession(platform::Automation* automation = nullptr) : automation_(automation) {}
  void SetAutomation(platform::Automation* automation) { automation_ = automation; }

  // The state of a new run: the error switch off and the flag clear.
  void StartRun();
  // COM_ERR_IGN: failures are no longer reported, and the flag is cleared.
  void IgnoreErrors();
  // COM_ERR_RET: failures are reported again; the flag keeps its value.
  void ReportErrors();
  bool ErrorFlag() const { return errorFlag_.load(); }
  // A failure: sets the flag, and reports the message unless the switch is on.
  void Fail(ScriptSide& side, std::u16string_view message);

  // The value of a member chain (obj.Items[2].Name, .Name under WITH). A failure is
  // reported as "COM_Error:" and its message; the result is then the no-value marker.
  values::ScriptValue GetValue(ScriptSide& side, std::u16string_view chain);
  // A member call as a statement or call token: obj.Method(a, , VAR b, Name := c). The
  // result of the call, or the no-value marker after a failure.
  values::ScriptValue Call(ScriptSide& side, std::u16string_view text);
  // obj.Prop = value, obj.Item[2] = value, obj.Item(2) = value.
  void Assign(ScriptSide& side, std::u16string_view target, const values::ScriptValue& value);

  // The items of the collection an object value is (its enumerator). False after a
  // failure, which has been handled as Fail does; the items gathered before it stay.
  bool Enumerate(ScriptSide& side, const values::ScriptValue& collection,
                 std::vector<values::ScriptValue>& items);
  // CREATEOLEOBJ and GETACTIVEOLEOBJ's ProgID form: the object, or the status of the failure.
  platform::AutomationStatus Create(std::u16string_view progId, values::ScriptValue& object);
  platform::AutomationStatus GetActive(std::u16string_view progId, values::ScriptValue& object);
  // The running object registered for a file (a document an application has open).
  platform::AutomationStatus BindFile(std::u16string_view path, values::ScriptValue& object);
  // The file a shell shortcut points to.
  platform::AutomationStatus ShortcutTarget(std::u16string_view shortcut, std::u16string& target);

 private:
  platform::Automation* automation_;
  std::atomic<bool> ignoreErrors_{false};
  std::atomic<bool> errorFlag_{false};
};

}  // namespace vesk::com
