// SPDX-License-Identifier: MIT
#include "app/windows/noted_accessible.h"

#include <oleacc.h>

#include <string>
#include <utility>

namespace {

// Active Accessibility and COM (oleacc.dll, oleaut32.dll, ole32.dll) load with
// the first note rather than with the program: as imports they, and the
// rpcrt4.dll and combase.dll they bring, cost every start under Wine about
// 4 ms for a description that most runs never serve. Each is taken by its
// full path in the system folder, never from beside the program.
HMODULE systemLibrary(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return nullptr;
    }
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Function> Function* entryPoint(HMODULE library, const char* name) {
    return library
               ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)))
               : nullptr;
}

struct Accessibility {
    decltype(CoInitialize)* coInitialize;
    decltype(CreateStdAccessibleObject)* createStdAccessibleObject;
    decltype(LresultFromObject)* lresultFromObject;
    decltype(SysAllocString)* sysAllocString;

    bool complete() const {
        return coInitialize && createStdAccessibleObject && lresultFromObject && sysAllocString;
    }
};

// Loaded once and kept for the run. Every Windows from XP on has them; should
// one be missing, the controls keep the system's own accessible objects.
const Accessibility& accessibility() {
    static const Accessibility loaded = [] {
        const HMODULE ole32 = systemLibrary(L"ole32.dll");
        const HMODULE oleacc = systemLibrary(L"oleacc.dll");
        const HMODULE oleaut32 = systemLibrary(L"oleaut32.dll");
        return Accessibility{
            entryPoint<decltype(CoInitialize)>(ole32, "CoInitialize"),
            entryPoint<decltype(CreateStdAccessibleObject)>(oleacc, "CreateStdAccessibleObject"),
            entryPoint<decltype(LresultFromObject)>(oleacc, "LresultFromObject"),
            entryPoint<decltype(SysAllocString)>(oleaut32, "SysAllocString"),
        };
    }();
    return loaded;
}

// The system's accessible object, passed through but for its description.
class Described final : public IAccessible {
public:
    Described(IAccessible* inner, const std::wstring& description)
        : inner_(inner), description_(description) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // Other interfaces of the system's object would describe it without us.
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&count_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG count = InterlockedDecrement(&count_);
        if (count == 0) {
            inner_->Release();
            delete this;
        }
        return ULONG(count);
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) {
            return inner_->get_accDescription(child, description);
        }
        *description = accessibility().sysAllocString(description_.c_str());
        return *description ? S_OK : E_OUTOFMEMORY;
    }

    // Everything else is the system's.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return inner_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return inner_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return inner_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return inner_->Invoke(member, id, locale, flags, parameters, result, exception,
                              argumentError);
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return inner_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return inner_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return inner_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return inner_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return inner_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return inner_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return inner_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return inner_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return inner_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return inner_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return inner_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return inner_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return inner_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return inner_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return inner_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return inner_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return inner_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return inner_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return inner_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return inner_->put_accValue(child, value);
    }

private:
    ~Described() = default;

    LONG count_ = 1;
    IAccessible* inner_;
    std::wstring description_;
};

} // namespace

// The object rides in the control's user data, which an edit control leaves to
// the program: read from the process's own memory, where a window property
// (and SetWindowSubclass, which keeps its chain in one) costs Wine a round
// trip to its server at every message the control gets.
NotedAccessible::NotedAccessible(HWND control)
    : control_(control),
      original_(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(control, GWLP_WNDPROC))) {
    SetWindowLongPtrW(control_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
    // The control's thread then serves its accessible objects to screen
    // readers; a second call on the same thread only counts.
    if (accessibility().complete()) {
        accessibility().coInitialize(nullptr);
    }
}

NotedAccessible::~NotedAccessible() {
    if (IsWindow(control_) &&
        GetWindowLongPtrW(control_, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
        SetWindowLongPtrW(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        SetWindowLongPtrW(control_, GWLP_USERDATA, 0);
    }
}

void NotedAccessible::setDescription(std::wstring description) {
    description_ = std::move(description);
    // Tells screen readers that look at the control now.
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control_, OBJID_CLIENT, CHILDID_SELF);
}

LRESULT CALLBACK NotedAccessible::procedure(HWND control, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    const auto* self =
        reinterpret_cast<const NotedAccessible*>(GetWindowLongPtrW(control, GWLP_USERDATA));
    if (!self) {
        return DefWindowProcW(control, message, wParam, lParam);
    }
    const WNDPROC original = self->original_;
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT &&
        !self->description_.empty() && accessibility().complete()) {
        const Accessibility& served = accessibility();
        IAccessible* system = nullptr;
        if (SUCCEEDED(served.createStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible,
                                                       reinterpret_cast<void**>(&system)))) {
            auto* described = new Described(system, self->description_);
            const LRESULT result = served.lresultFromObject(IID_IAccessible, wParam, described);
            described->Release();
            return result;
        }
    } else if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        SetWindowLongPtrW(control, GWLP_USERDATA, 0);
    }
    return CallWindowProcW(original, control, message, wParam, lParam);
}
