// A DLL of stdcall functions for the DEF_DLL tests: one or more per parameter and result
// type, structures (aligned and packed, with a text member), variants and safe arrays, VAR
// parameters, and a function that faults.
#include <windows.h>
// after windows.h
#include <oleauto.h>

#include <cwchar>
#include <cwctype>

#define EXPORT extern "C" __declspec(dllexport)

namespace {
char ansiResult[256];
wchar_t wideResult[256];
}  // namespace

EXPORT int __stdcall AddInts(int a, int b) {
  return a + b;
}
EXPORT float __stdcall HalfFloat(float value) {
  return value / 2;
}
EXPORT double __stdcall MulDouble(double a, double b) {
  return a * b;
}
EXPORT unsigned short __stdcall WordPlus(unsigned short value) {
  return value + 1;
}
EXPORT DWORD __stdcall DwordNot(DWORD value) {
  return ~value;
}
EXPORT BYTE __stdcall BytePlus(BYTE value) {
  return value + 1;
}
EXPORT char __stdcall NextChar(char value) {
  return static_cast<char>(value + 1);
}
EXPORT wchar_t __stdcall NextWChar(wchar_t value) {
  return static_cast<wchar_t>(value + 1);
}
EXPORT long long __stdcall BigTimes(long long value, int times) {
  return value * times;
}
EXPORT long double __stdcall ExtTwice(long double value) {
  return value * 2;
}
// The byte length of the texts (a null pointer counts -1), for the pointer forms.
EXPORT int __stdcall AnsiLength(const char* text) {
  return text ? lstrlenA(text) : -1;
}

// Texts: upper-cased copies in memory of the DLL.
EXPORT const char* __stdcall UpperAnsi(const char* text) {
  lstrcpynA(ansiResult, text ? text : "(null)", sizeof(ansiResult));
  CharUpperA(ansiResult);
  return ansiResult;
}
EXPORT const wchar_t* __stdcall UpperWide(const wchar_t* text) {
  lstrcpynW(wideResult, text ? text : L"(null)", 256);
  CharUpperW(wideResult);
  return wideResult;
}

// VAR parameters.
EXPORT void __stdcall SwapInts(int* a, int* b) {
  const int t = *a;
  *a = *b;
  *b = t;
}
EXPORT void __stdcall UpperInPlace(char* text) {
  CharUpperA(text);
}
EXPORT void __stdcall WideReverse(wchar_t* text) {
  const int n = lstrlenW(text);
  for (int i = 0; i < n / 2; ++i) {
    const wchar_t t = text[i];
    text[i] = text[n - 1 - i];
    text[n - 1 - i] = t;
  }
}
EXPORT void __stdcall Halve(double* a, float* b, long long* c, WORD* d, BYTE* e, DWORD* f) {
  *a /= 2;
  *b /= 2;
  *c /= 2;
  *d /= 2;
  *e /= 2;
  *f /= 2;
}

// Structures: natural alignment, packed, with a text member.
struct Mixed {
  char c;
  double d;
  short w;
  int i;
};
EXPORT double __stdcall MixedSum(const Mixed* m) {
  return m->c + m->d + m->w + m->i;
}
EXPORT void __stdcall MixedFill(Mixed* m) {
  m->c = 'Z';
  m->d = 0.25;
  m->w = -3;
  m->i = 1000000;
}
#pragma pack(push, 1)
struct Packed {
  DWORD a;
  WORD b;
  DWORD c;
};
#pragma pack(pop)
EXPORT DWORD __stdcall PackedSum(const Packed* p) {
  return p->a + p->b + p->c;
}
EXPORT void __stdcall PackedFill(Packed* p) {
  p->a = 1;
  p->b = 2;
  p->c = 3;
}
struct Named {
  char name[4];
  int value;
};
EXPORT int __stdcall NamedRename(Named* n) {
  const int old = n->name[0];
  n->name[0] = 'X';
  n->value *= 10;
  return old;
}
struct Outer {
  int a;
  Mixed* inner;
};
EXPORT double __stdcall NestedSum(const Outer* o) {
  return o->a + MixedSum(o->inner);
}

// Variants: the type of the argument and its value doubled (numbers) or repeated (texts).
EXPORT void __stdcall VariantTwice(const VARIANT* in, VARIANT* result) {
  VariantInit(result);
  VARIANT copy;
  VariantInit(&copy);
  if (in->vt == VT_BSTR) {
    const UINT n = SysStringLen(in->bstrVal);
    result->vt = VT_BSTR;
    result->bstrVal = SysAllocStringLen(nullptr, n * 2);
    wmemcpy(result->bstrVal, in->bstrVal, n);
    wmemcpy(result->bstrVal + n, in->bstrVal, n);
    return;
  }
  if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(in), 0, VT_R8))) {
    result->vt = VT_R8;
    result->dblVal = copy.dblVal * 2;
  }
}
EXPORT int __stdcall VariantType(const VARIANT* in) {
  return in->vt;
}
// VAR VARIANT: the function replaces the value with a text of its own.
EXPORT void __stdcall VariantReplace(VARIANT* value) {
  VariantClear(value);
  value->vt = VT_BSTR;
  value->bstrVal = SysAllocString(L"replaced");
}
// Safe arrays: the sum of the numbers, and a reversed copy.
EXPORT double __stdcall ArraySum(SAFEARRAY* array) {
  if (array == nullptr) {
    return -1;
  }
  LONG low = 0;
  LONG high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  double sum = 0;
  for (LONG i = low; i <= high; ++i) {
    VARIANT element;
    VariantInit(&element);
    SafeArrayGetElement(array, &i, &element);
    VARIANT number;
    VariantInit(&number);
    if (SUCCEEDED(VariantChangeType(&number, &element, 0, VT_R8))) {
      sum += number.dblVal;
    }
    VariantClear(&element);
  }
  return sum;
}
EXPORT void __stdcall ArrayReversed(SAFEARRAY* array, VARIANT* result) {
  VariantInit(result);
  LONG low = 0;
  LONG high = -1;
  SafeArrayGetLBound(array, 1, &low);
  SafeArrayGetUBound(array, 1, &high);
  SAFEARRAY* copy = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(high - low + 1));
  for (LONG i = low; i <= high; ++i) {
    VARIANT element;
    VariantInit(&element);
    SafeArrayGetElement(array, &i, &element);
    LONG to = high - i;
    SafeArrayPutElement(copy, &to, &element);
    VariantClear(&element);
  }
  result->vt = VT_ARRAY | VT_VARIANT;
  result->parray = copy;
}

// A fault: a write through a null pointer.
EXPORT int __stdcall WriteNull(int value) {
  *static_cast<volatile int*>(nullptr) = value;
  return value;
}
