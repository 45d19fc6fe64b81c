// Events of automation objects: the source interfaces that an object's type information
// describes, and the connection of a receiver to the object's connection point through a
// sink object of our own.
#pragma once

#include <memory>
#include <vector>

#include "platform/automation.h"
#include "platform/win32/windows_api.h"

// clang-format off
#include <oleauto.h>
// clang-format on

namespace vesk::platform::win32 {

// The source interfaces of the classes in the object's type library (the coclasses in the
// library's order), else of the class that IProvideClassInfo names.
AutomationStatus SourceInterfacesOf(IDispatch* dispatch, std::vector<EventInterface>& interfaces);

// Advises a sink that hands the interface's events to the receiver.
AutomationStatus ConnectReceiver(IDispatch* dispatch, const InterfaceId& interfaceId,
                                 std::shared_ptr<EventReceiver> receiver,
                                 std::unique_ptr<EventConnection>& connection);

}  // namespace vesk::platform::win32
