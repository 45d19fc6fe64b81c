// DROPFILE on Windows: the shell makes a data object for the files (as Explorer would for a
// drag of them) and DoDragDrop runs with a drop source that drops as soon as the left button
// is up, so the files land where the cursor was put.
#include <vector>

#include "platform/file_drop.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/windows_api.h"

// clang-format off
#include <ole2.h>
// clang-format on

namespace vesk::platform {
namespace {

using win32::ToWide;

// COM interfaces have no virtual destructor; this object is never deleted through one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// Drops at once unless Escape or the right button ends the drag, or the left button holds it.
class DropAtOnce final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDropSource) {
      *object = static_cast<IDropSource*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD keyState) override {
    if (escapePressed || (keyState & MK_RBUTTON) != 0)
      return DRAGDROP_S_CANCEL;
    if ((keyState & MK_LBUTTON) != 0)
      return S_OK;
    return DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

 private:
  ULONG references_ = 1;  // lives on the stack for one drag
};
#pragma GCC diagnostic pop

// Releases a COM interface and frees item ID lists when the drop ends.
template <typename T>
struct Released {
  T* pointer = nullptr;
  ~Released() {
    if (pointer != nullptr)
      pointer->Release();
  }
};

struct ItemLists {
  std::vector<LPITEMIDLIST> items;
  ~ItemLists() {
    for (LPITEMIDLIST item : items)
      CoTaskMemFree(item);
  }
};

// OLE for this thread while the drop runs (DoDragDrop needs it).
class OleScope {
 public:
  OleScope() : ready_(SUCCEEDED(OleInitialize(nullptr))) {}
  ~OleScope() {
    if (ready_)
      OleUninitialize();
  }
  OleScope(const OleScope&) = delete;
  OleScope& operator=(const OleScope&) = delete;
  bool Ready() const { return ready_; }

 private:
  bool ready_;
};

class Win32FileDrop final : public FileDrop {
 public:
  bool Available() override { return true; }

  bool Drop(std::u16string_view folder, const std::vector<std::u16string>& names,
            ScreenPoint point) override {
    const OleScope ole;
    if (!ole.Ready())
      return false;
    Released<IShellFolder> desktop;
    if (FAILED(SHGetDesktopFolder(&desktop.pointer)))
      return false;
    std::wstring folderPath = ToWide(folder);
    LPITEMIDLIST folderItem = nullptr;
    if (FAILED(desktop.pointer->ParseDisplayName(nullptr, nullptr, folderPath.data(), nullptr,
                                                 &folderItem, nullptr))) {
      return false;
    }
    ItemLists folderList;
    folderList.items.push_back(folderItem);
    Released<IShellFolder> parent;
    if (FAILED(desktop.pointer->BindToObject(folderItem, nullptr, IID_IShellFolder,
                                             reinterpret_cast<void**>(&parent.pointer)))) {
      return false;
    }
    ItemLists files;
    for (const std::u16string& name : names) {
      std::wstring wide = ToWide(name);
      LPITEMIDLIST item = nullptr;
      if (FAILED(parent.pointer->ParseDisplayName(nullptr, nullptr, wide.data(), nullptr, &item,
                                                  nullptr))) {
        return false;
      }
      files.items.push_back(item);
    }
    Released<IDataObject> data;
    if (FAILED(parent.pointer->GetUIObjectOf(
            nullptr, static_cast<UINT>(files.items.size()),
            const_cast<LPCITEMIDLIST*>(reinterpret_cast<const LPCITEMIDLIST*>(files.items.data())),
            IID_IDataObject, nullptr, reinterpret_cast<void**>(&data.pointer)))) {
      return false;
    }
    POINT saved{};
    GetCursorPos(&saved);
    SetCursorPos(point.x, point.y);
    DropAtOnce source;
    DWORD effect = 0;
    const HRESULT dropped = DoDragDrop(data.pointer, &source, DROPEFFECT_COPY, &effect);
    SetCursorPos(saved.x, saved.y);
    return dropped == DRAGDROP_S_DROP;
  }
};

}  // namespace

std::unique_ptr<FileDrop> CreatePlatformFileDrop() {
  return std::make_unique<Win32FileDrop>();
}

}  // namespace vesk::platform
