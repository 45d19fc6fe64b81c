// The object model of the Excel-like stand-in: an application with workbooks, worksheets and
// ranges whose values are single variants or two-dimensional arrays, as automation objects.
// It is plain C++ over the automation interface's variants, so the unit tests drive it
// directly and the stand-in program serves it through IDispatch. Workbook files are a small
// text format of the stand-in's own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation.h"

namespace vesk::standin {

// What the model asks of the program that hosts it.
struct ModelHost {
  // A file's contents, nullopt when it cannot be read; false when it cannot be written.
  std::function<std::optional<std::u16string>(const std::u16string& path)> readFile;
  std::function<bool(const std::u16string& path, const std::u16string& contents)> writeFile;
  // A workbook got a file name (opened or saved under one), or was closed.
  std::function<void(const std::shared_ptr<platform::AutomationObject>& workbook,
                     const std::u16string& path)>
      workbookNamed;
  std::function<void(const std::u16string& path)> workbookClosed;
  // The active workbook or the visibility changed (the window's title and state).
  std::function<void()> changed;
  std::function<void()> quit;
  std::int64_t window = 0;  // hWnd
};

// The application object of a new model.
std::shared_ptr<platform::AutomationObject> MakeApplication(ModelHost host);

// For the host: the name of the active workbook ("" without one) and the visibility.
std::u16string ActiveWorkbookName(const platform::AutomationObject& application);
bool ApplicationVisible(const platform::AutomationObject& application);

}  // namespace vesk::standin
