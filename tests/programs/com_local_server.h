// The scaffold of an out-of-process automation server for the tests: a class factory for
// one class, registration under the current user's classes (/regserver, /unregserver; also
// under the classes root where the system does not read the user's, as under Wine), the
// class object registered while the process runs, and the message loop that ends when the
// last object and lock are gone.
#pragma once

#include <objbase.h>
#include <windows.h>

#include <span>

namespace vesk::testserver {

// An interface the server's objects hand out or call (an event interface) that other
// processes reach as plain IDispatch.
struct DispatchInterface {
  IID id;
  const wchar_t* name;
};

struct ServerClass {
  CLSID id;
  const wchar_t* progId;
  const wchar_t* description;
  // A new object with one reference, or null when out of memory.
  IUnknown* (*create)();
  std::span<const DispatchInterface> interfaces;
  // Further ProgIDs that name the class too.
  std::span<const wchar_t* const> otherProgIds = {};
};

// Writes the class, its ProgIDs and interfaces under the current user's classes, and under
// the classes root too where the system does not read the user's (Wine). The exit code.
int RegisterServerClass(const ServerClass& serverClass);

// Objects and class-factory locks keep the process running; the last one to go ends it.
void LockServer();
void UnlockServer();

// The server's main: "/regserver" and "/unregserver" write and remove the registration and
// return; otherwise (started by COM with "-Embedding", or by hand) the class object is
// registered and messages are processed until the last object is gone. The exit code.
int RunLocalServer(const wchar_t* commandLine, const ServerClass& serverClass);

}  // namespace vesk::testserver
