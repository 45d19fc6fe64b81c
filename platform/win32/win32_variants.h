// Variants of the system and of the automation interface, converted both ways, and the
// status of a failed call; shared by the automation objects and their event connections.
#pragma once

#include <memory>

#include "platform/automation.h"
#include "platform/win32/windows_api.h"

// clang-format off
#include <oleauto.h>
// clang-format on

namespace vesk::platform::win32 {

// The calling thread's apartment, entered at its first automation call.
void EnterApartment();

// The system's text for a status, and its code (the exception's when it has one).
AutomationStatus StatusOf(HRESULT code, const EXCEPINFO* exception = nullptr);

// A variant as the interface carries it; the source stays owned by its caller.
Variant FromVariantArg(const VARIANT& source);
// The variant the system gets for a value; the caller clears it. Objects are passed in the
// form the calling thread may use.
void ToVariantArg(const Variant& value, VARIANT& out);

// An automation object for the interface (which the object adds a reference to).
std::shared_ptr<AutomationObject> Wrap(IDispatch* dispatch);

}  // namespace vesk::platform::win32
