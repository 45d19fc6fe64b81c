#include "engine/hooks.h"

#include <exception>

#include "builtins/builtin_table.h"
#include "builtins/dispatch.h"
#include "com/dll_definition.h"
#include "com/member_text.h"
#include "engine/interpreter.h"
#include "frontend/statement_text.h"
#include "language/declarations.h"
#include "values/bilingual.h"
#include "values/text_routines.h"
#include "values/unicode.h"

namespace vesk::engine {
namespace {

using values::TrimBlanks;

// Arrays that only exist once the engine or a built-in has filled them.
constexpr std::u16string_view kFilledArrays[] = {
    u"EVENT_PRM", u"GETDIR_FILES", u"ALL_ITEM_LIST", u"ALL_WIN_ID", u"ALL_OLE_ITEM",
};

}  // namespace

// ---------------------------------------------------------------------------------------
// Compile time: declarations go into the global frame as the compiler meets them.

std::optional<std::u16string> Interpreter::Captured(const std::function<bool()>& work) {
  SyncRules();
  capture_ = true;
  captured_.reset();
  bool ok = false;
  try {
    ok = work();
  } catch (const std::exception& error) {
    capture_ = false;
    if (!IsOutOfMemory(error)) {
      throw;  // a fault of the program: the compile reports it
    }
    captured_ = OutOfMemoryMessage();
  }
  capture_ = false;
  if (captured_) {
    return captured_;
  }
  if (!ok) {
    return std::u16string(u"SyntaxError");
  }
  return std::nullopt;
}

void EngineCompileHooks::ReportCompileError(std::u16string_view message,
                                            std::u16string_view currentLineText) {
  interpreter_.ReportCompileError(message, currentLineText);
}

std::optional<std::u16string> EngineCompileHooks::DeclareVariable(std::u16string_view item, bool,
                                                                  bool) {
  Interpreter& in = interpreter_;
  return in.Captured([&] {
    return values::DeclareVariables(in.evaluator_, item, values::DeclarationKind::kPublic,
                                    in.store_.GlobalFrame());
  });
}

std::optional<std::u16string> EngineCompileHooks::DeclareHashTable(std::u16string_view item, bool) {
  Interpreter& in = interpreter_;
  return in.Captured([&] {
    return values::DeclareHashTables(in.evaluator_, item, in.store_.GlobalFrame(), true);
  });
}

std::optional<std::u16string> EngineCompileHooks::DeclareConstants(std::u16string_view text) {
  Interpreter& in = interpreter_;
  return in.Captured([&] { return values::DeclareConstant(in.evaluator_, text); });
}

std::optional<std::u16string> EngineCompileHooks::DeclareTextBlock(std::u16string_view name) {
  if (std::optional<std::u16string> reserved = interpreter_.store_.IsReservedName(name)) {
    return reserved;
  }
  textBlock_ = name;
  interpreter_.store_.DefineTextConstant(name, u"");
  return std::nullopt;
}

void EngineCompileHooks::SetTextBlockValue(std::u16string_view value) {
  interpreter_.store_.DefineTextConstant(textBlock_, std::u16string(value));
}

bool EngineCompileHooks::IsDllType(std::u16string_view type) {
  const int code = com::DllTypeCode(type);
  return code != 0 && code % com::kDllVarCode != static_cast<int>(com::DllType::kVoid);
}

// ---------------------------------------------------------------------------------------
// The check pass

Frame& Interpreter::EnterCheck(const CheckFrame& frame) {
  checkFrame_ = &frame;
  if (frame.headerLine != checkHeader_) {
    checkHeader_ = frame.headerLine;
    checkSynced_ = 0;
    checkExec_ = Frame{};
    const std::optional<FunctionEntry> main = script_.functions.Find(kMainProcedureName);
    if (main && main->headerLine == frame.headerLine) {
      // The main program's variables are the globals, which the functions see.
      checkExec_.vars = &store_.GlobalFrame();
    } else {
      checkVars_ = std::make_unique<values::EvalFrame>();
      checkExec_.vars = checkVars_.get();
      checkVars_->moduleName = frame.moduleName;
    }
    checkExec_.headerLine = frame.headerLine;
  }
  values::EvalFrame& vars = *checkExec_.vars;
  for (; checkSynced_ < frame.locals.size(); ++checkSynced_) {
    const values::IndexSuffix local = values::SplitIndexSuffix(frame.locals[checkSynced_]);
    std::vector<std::int32_t> bounds;
    for (const std::u16string_view index : local.indexes) {
      bounds.push_back(static_cast<std::int32_t>(values::TextToNumber(index)));
    }
    if (values::IsPlainIdentifier(local.base)) {
      store_.DeclareVariable(vars, local.base, std::move(bounds));
    }
  }
  vars.withTarget = frame.withStack.empty() ? values::ScriptValue()
                                            : values::ScriptValue::String(frame.withStack.back());
  vars.currentLine = frame.bodyLine;
  return checkExec_;
}

void EngineCheckHooks::ReportCheckError(std::u16string_view message, FrameLines where) {
  interpreter_.ReportError(where, message, false);
}

bool EngineCheckHooks::Stopped() const {
  return interpreter_.AbortFlag();
}

bool EngineCheckHooks::ResumeAfterError() {
  if (!interpreter_.CollectingErrors() || interpreter_.InternalError()) {
    return false;
  }
  interpreter_.abort_.store(false);
  return true;
}

CheckedValue EngineCheckHooks::EvaluateCheck(std::u16string_view expression, CheckFrame& frame) {
  Frame& check = interpreter_.EnterCheck(frame);
  const values::EvalResult result =
      interpreter_.evaluator_.Evaluate(expression, *check.vars, values::EvalMode::kCheck);
  CheckedValue checked;
  checked.wellFormed = !result.error;
  // A text counts when it converts to a real, as a condition converts it.
  checked.isNumber =
      result.value.IsNumber() || ((result.value.IsString() || result.value.IsByteString()) &&
                                  values::ToReal(result.value).has_value());
  return checked;
}

void EngineCheckHooks::CheckDeclaration(std::u16string_view statement, CheckFrame& frame) {
  Frame& check = interpreter_.EnterCheck(frame);
  const WordAndRest split = SplitStatement(statement);
  if (split.word == u"DIM") {
    values::CheckDimStatement(interpreter_.evaluator_, split.rest, *check.vars);
  } else {
    values::CheckHashTableStatement(interpreter_.evaluator_, split.rest, *check.vars);
  }
}

void EngineCheckHooks::CheckCall(std::u16string_view text, CheckFrame& frame, bool, bool fileFlag) {
  Frame& check = interpreter_.EnterCheck(frame);
  interpreter_.CheckCallText(text, check, fileFlag);
}

// COM members are known only at run time: the form of the text and its arguments are checked.
void EngineCheckHooks::CheckComCall(std::u16string_view text, CheckFrame& frame) {
  Frame& check = interpreter_.EnterCheck(frame);
  interpreter_.CheckMemberText(text, check, true);
}

void EngineCheckHooks::CheckComAssign(std::u16string_view member, std::u16string_view,
                                      CheckFrame& frame) {
  Frame& check = interpreter_.EnterCheck(frame);
  interpreter_.CheckMemberText(member, check, true);
}

void EngineCheckHooks::CheckAssignment(std::u16string_view variable, CheckFrame& frame) {
  Frame& check = interpreter_.EnterCheck(frame);
  // RESULT is a reserved name, but a FUNCTION's own RESULT is assigned to return a value.
  const values::IndexSuffix target = values::SplitIndexSuffix(variable);
  if (values::ToUpperText(target.base) == u"RESULT" && target.indexes.empty() &&
      check.vars->variables.FindKey(u"RESULT")) {
    return;
  }
  interpreter_.evaluator_.CheckAssignTarget(variable, *check.vars);
}

bool Interpreter::CheckCall(const values::CallSite& site, values::EvalFrame& vars) {
  return CheckCallText(site.Text(), FrameOf(vars), false, &site);
}

bool Interpreter::CheckMember(const values::CallSite& site, values::EvalFrame& vars) {
  return CheckMemberText(site.Text(), FrameOf(vars), false);
}

// The form of a member text: no empty component, a closed argument list, and every
// argument an expression (after "VAR " and a named argument's name).
bool Interpreter::CheckMemberText(std::u16string_view text, Frame& frame, bool statement) {
  const com::MemberCallText call = com::SplitMemberCall(text);
  if (!call.closed) {
    Report(frame, Text(u"OLE関数が正しく閉じていません", u"An OLE function isn't properly close"),
           false);
    return false;
  }
  const std::vector<com::MemberArgument> arguments = com::SplitMemberArguments(call.arguments);
  if (com::HasEmptyComponent(call.chain)) {
    Report(frame, statement || arguments.empty() ? u"SyntaxError-107" : u"SyntaxError-108", false);
    return false;
  }
  for (const com::MemberArgument& argument : arguments) {
    if (argument.form == com::ArgumentForm::kOmitted) {
      continue;
    }
    if (evaluator_.Evaluate(argument.value, *frame.vars, values::EvalMode::kCheck).error) {
      return false;
    }
  }
  return true;
}

// A call as the check sees it: the argument list is closed, the name is a user function, a
// built-in, a DLL function or a COM member, and the arguments fit.
bool Interpreter::CheckCallText(std::u16string_view text, Frame& frame, bool fileFlag,
                                const values::CallSite* site) {
  text = TrimBlanks(text);
  const std::size_t open = values::SearchPosition(u"(", text, false, 1, true);
  if (open != 0 && !text.ends_with(u')')) {
    Report(frame, builtins::FunctionNotClosedMessage(), false);
    return false;
  }
  const std::u16string_view name = open == 0 ? text : TrimBlanks(text.substr(0, open - 1));
  const std::u16string_view argumentText = values::CallArgumentText(text);
  // The site's arguments are the same cut of the same text, with their trees.
  std::vector<values::ArgumentText> arguments;
  if (site != nullptr) {
    arguments = site->Arguments();
  } else {
    for (const std::u16string_view argument : values::SplitCallArguments(argumentText)) {
      arguments.push_back({argument, nullptr});
    }
  }
  values::EvalFrame& vars = *frame.vars;
  const auto checkExpression = [&](const values::ArgumentText& argument) {
    const values::EvalResult result =
        argument.tree != nullptr
            ? evaluator_.Evaluate(*argument.tree, vars, values::EvalMode::kCheck)
            : evaluator_.Evaluate(argument.text, vars, values::EvalMode::kCheck);
    return !result.error;
  };

  if (std::optional<FunctionRef> ref = LookupFunction(name, vars, fileFlag)) {
    const FunctionInfo& function = *ref->function;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      const std::u16string_view argument = arguments[i].text;
      if (fileFlag && argument.find(u"<#") != std::u16string_view::npos) {
        continue;
      }
      if (fileFlag || i >= function.parameters.size() || !function.parameters[i].array) {
        if (!checkExpression(arguments[i])) {
          return false;
        }
        continue;
      }
      const values::IndexSuffix suffix = values::SplitIndexSuffix(argument);
      if (suffix.emptyGroups > 0) {
        Report(frame, u"SyntaxError-111", false);
        return false;
      }
      const values::Variable* variable = store_.FindVariable(vars, suffix.base);
      const std::u16string upper = values::ToUpperText(suffix.base);
      const bool known = (variable != nullptr && variable->IsArray()) ||
                         store_.FindHashTable(vars, suffix.base) != nullptr ||
                         std::find(std::begin(kFilledArrays), std::end(kFilledArrays), upper) !=
                             std::end(kFilledArrays);
      if (!known) {
        Report(frame, u"SyntaxError-112", false);
        return false;
      }
    }
    return fileFlag || CheckArgumentCount(function, name, arguments.size(), frame);
  }
  if (!fileFlag) {
    if (std::optional<int> number = builtins::FindBuiltin(name)) {
      CheckCallContext context(*this, frame, site);
      builtins::CheckBuiltinCall(*number, argumentText, context);
      return !AbortFlag();
    }
    if (values::SearchPosition(u".", name, true, 1, true) != 0 && !IsModuleMemberText(name, vars)) {
      return CheckMemberText(text, frame, false);
    }
    if (FindDll(name, vars)) {
      for (const values::ArgumentText& argument : arguments) {
        if (!checkExpression(argument)) {
          return false;
        }
      }
      return true;
    }
  }
  if (open == 0) {
    Report(frame, fileFlag ? u"System Error: Don't CALL" : u"SyntaxError-113", false);
  } else {
    const std::u16string shown(name);
    Report(frame, Text(u"関数: " + shown + u" がありません", u"It is not here: " + shown), false);
  }
  return false;
}

bool Interpreter::CheckArgumentCount(const FunctionInfo& function, std::u16string_view name,
                                     std::size_t count, Frame& frame) {
  // Default values are checked where they will be evaluated: in the callee's frame, with
  // the parameters before them declared.
  values::EvalFrame callee;
  const std::size_t dot = function.name.find(u'.');
  if (dot != std::u16string::npos && store_.IsModuleName(function.name.substr(0, dot))) {
    callee.moduleName = function.name.substr(0, dot);
  }
  std::size_t required = 0;
  bool defaultSeen = false;
  for (const FunctionInfo::Parameter& parameter : function.parameters) {
    if (parameter.byReference && parameter.defaultValue != nullptr) {
      Report(frame, u"SyntaxError-120", false);
      return false;
    }
    if (parameter.defaultValue == nullptr) {
      if (defaultSeen) {
        Report(frame, u"SyntaxError-121", false);
        return false;
      }
      ++required;
    } else {
      defaultSeen = true;
      if (evaluator_.Evaluate(*parameter.defaultValue, callee, values::EvalMode::kCheck).error) {
        return false;
      }
    }
    if (values::IsPlainIdentifier(parameter.name)) {
      store_.DeclareVariable(callee, parameter.name, {});
    }
  }
  if (count >= required && count <= function.parameters.size()) {
    return true;
  }
  const std::u16string shown(name);
  const std::optional<FunctionEntry> main = script_.functions.Find(kMainProcedureName);
  if (main && main->headerLine == function.headerLine) {
    Report(frame, u"Don't call " + shown, false);
  } else {
    Report(frame,
           Text(u"関数: " + shown + u" 引数の数が合いません",
                u"The number of the argument isn't suitable: " + shown),
           false);
  }
  return false;
}

void CheckCallContext::CheckExpression(std::u16string_view expression) {
  // The checker passes the site's own argument texts: their trees are parsed already.
  // They come in order, so the search starts after the last one found.
  if (site_ != nullptr) {
    if (const std::optional<std::size_t> at = site_->FindArgument(expression, nextArgument_)) {
      nextArgument_ = *at + 1;
      interpreter_.evaluator_.Evaluate(*site_->Arguments()[*at].tree, *frame_.vars,
                                       values::EvalMode::kCheck);
      return;
    }
  }
  interpreter_.evaluator_.Evaluate(expression, *frame_.vars, values::EvalMode::kCheck);
}

void CheckCallContext::CheckVariableName(std::u16string_view name) {
  // A hash table passed by name (LENGTH(table)) is known as a name too.
  if (interpreter_.store_.FindHashTable(*frame_.vars, values::TrimBlanks(name)) != nullptr) {
    return;
  }
  interpreter_.evaluator_.Evaluate(name, *frame_.vars, values::EvalMode::kCheck);
}

bool CheckCallContext::IsConstant(std::u16string_view name) {
  const values::VariableStore& store = interpreter_.store_;
  return store.FindConstant(name) != nullptr || store.FindTextConstant(name) != nullptr ||
         store.Constants().NumericConstant(values::ToUpperText(name)) != values::kNoConstant;
}

void CheckCallContext::ReportError(std::u16string_view message) {
  interpreter_.Report(frame_, message, false);
}

bool CheckCallContext::Stopped() {
  return interpreter_.AbortFlag();
}

// ---------------------------------------------------------------------------------------
// The source assembly: a CALL path written as an expression.

std::optional<std::u16string> Interpreter::EvaluateToText(std::u16string_view expression,
                                                          std::u16string& error) {
  NoUserCalls noCalls(*this);
  ++Thread().transient;
  capture_ = true;
  captured_.reset();
  values::EvalFrame fresh;
  std::optional<std::u16string> text;
  try {
    const std::unique_ptr<values::ExpressionTree> tree = values::ParseExpression(expression);
    const values::EvalResult result = evaluator_.Evaluate(*tree, fresh);
    if (!result.error) {
      text = values::ToText(result.value);
    }
  } catch (const std::exception& failure) {
    capture_ = false;
    --Thread().transient;
    if (!IsOutOfMemory(failure)) {
      throw;  // a fault of the program: the assembly reports it
    }
    error = OutOfMemoryMessage();
    return std::nullopt;
  }
  capture_ = false;
  --Thread().transient;
  if (!text || captured_) {
    error = Text(u"式を評価できません: ", u"Expression cannot be evaluated: ") +
            std::u16string(expression) + (captured_ ? u" (" + *captured_ + u")" : u"");
    return std::nullopt;
  }
  return text;
}

}  // namespace vesk::engine
