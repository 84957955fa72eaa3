/*
 * Translates the browser control's event calls into typed calls on the owner. Invoke guards the
 * call and holds the sink alive, then OnEvent picks the event by its id and reads the arguments
 * through an EventArgs. Only when every argument read is good does the owner hear of it, and a
 * cancel answer is written back into the control's own flag. Once the owner is cleared,
 * well-formed events are accepted and dropped.
 */
#include "portal/browser/BrowserEventSink.h"

#include <exdispid.h>

#include "framework/ComGuard.h"
#include "framework/ComPtr.h"
#include "portal/browser/VariantArgs.h"

namespace {

// Reads one event's arguments by their place in the call, remembering the
// first that is wrong (and where DISPPARAMS has it, for the caller's argErr).
class EventArgs {
public:
    // Keeps a reference to params, so it must not outlive the call. The count has to match
    // exactly, which is what makes every index below count valid in At and Check.
    EventArgs(const DISPPARAMS& params, UINT count) : m_params(params) {
        if (params.cNamedArgs != 0) {
            m_error = DISP_E_NONAMEDARGS;
        } else if (params.cArgs != count || (count > 0 && !params.rgvarg)) {
            m_error = DISP_E_BADPARAMCOUNT;
        }
    }

    bool Ok() const { return SUCCEEDED(m_error); }
    HRESULT Error(UINT* argError) const {
        // m_badArg is still -1 after a wrong count or named arguments: no single argument is to
        // blame then, and the caller's argError is left as it was.
        if (FAILED(m_error) && m_badArg >= 0 && argError) *argError = static_cast<UINT>(m_badArg);
        return m_error;
    }

    // Like the other readers, gives an empty value once anything has failed. A case can therefore
    // read all its arguments in a row and test Ok once.
    CString Text(UINT index) {
        CString text;
        if (const VARIANT* arg = At(index)) Check(index, browser_args::ReadText(*arg, text));
        return text;
    }
    long Long(UINT index) {
        long value = 0;
        if (const VARIANT* arg = At(index)) Check(index, browser_args::ReadLong(*arg, value));
        return value;
    }
    IDispatch* Dispatch(UINT index) {
        IDispatch* object = nullptr;
        if (const VARIANT* arg = At(index)) Check(index, browser_args::ReadDispatch(*arg, object));
        return object;
    }
    VARIANT_BOOL* BoolReference(UINT index) {
        VARIANT_BOOL* flag = nullptr;
        if (const VARIANT* arg = At(index))
            Check(index, (flag = browser_args::BoolReference(*arg)) != nullptr);
        return flag;
    }
    IDispatch** DispatchReference(UINT index) {
        IDispatch** slot = nullptr;
        if (const VARIANT* arg = At(index)) {
            Check(index, (slot = browser_args::DispatchReference(*arg)) != nullptr);
        }
        return slot;
    }

private:
    // Null after the first error, so a call with a wrong count never has its argument array
    // touched.
    const VARIANT* At(UINT index) const {
        return Ok() ? browser_args::InCallOrder(m_params, index) : nullptr;
    }

    void Check(UINT index, bool good) {
        // The first error wins; later ones would overwrite the position that Error reports.
        if (good || !Ok()) return;
        const VARIANT& arg = *browser_args::InCallOrder(m_params, index);
        m_error = IsNullReference(arg) ? E_POINTER : DISP_E_TYPEMISMATCH;
        // Turns the place in the call into the place in DISPPARAMS, which stores the last argument
        // first. Of 7 arguments, the URL at index 1 is rgvarg[5] and the cancel flag at index 6 is
        // rgvarg[0].
        m_badArg = static_cast<int>(m_params.cArgs - 1 - index);
    }

    // Looks two levels deep: the argument may be a null reference itself, or refer to a variant
    // that in turn holds a null reference. Both give E_POINTER instead of a type mismatch.
    static bool IsNullReference(const VARIANT& arg) {
        if ((arg.vt & VT_BYREF) == 0) return false;
        if (!arg.byref) return true;
        return arg.vt == (VT_BYREF | VT_VARIANT) && (arg.pvarVal->vt & VT_BYREF) && !arg.pvarVal->byref;
    }

    const DISPPARAMS& m_params;
    HRESULT m_error = S_OK;
    int m_badArg = -1;
};

// The owner's answer goes back as COM's own TRUE: the browser compares with
// VARIANT_TRUE, not with 1.
void WriteCancel(VARIANT_BOOL* flag, bool cancel) {
    *flag = cancel ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

void* BrowserEventSink::QueryOtherInterface(REFIID iid) {
    // The event interface adds no methods of its own to IDispatch, so the same object answers for
    // both.
    if (iid == IID_IDispatch) return static_cast<IDispatch*>(this);
    return nullptr;
}

STDMETHODIMP BrowserEventSink::GetTypeInfoCount(UINT* count) {
    // Zero says there is no type information, in line with the E_NOTIMPL of GetTypeInfo.
    if (count) *count = 0;
    return S_OK;
}

STDMETHODIMP BrowserEventSink::GetTypeInfo(UINT, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

STDMETHODIMP BrowserEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

STDMETHODIMP BrowserEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                      UINT* argError) {
    return GuardedComMethod("BrowserEventSink::Invoke", [&]() -> HRESULT {
        if (!params) return E_INVALIDARG;
        // An owner's handler may let go of the browser and with it this sink.
        ComPtr<BrowserEventSink> keepAlive = ComPtr<BrowserEventSink>::CopyFrom(this);
        return OnEvent(id, *params, argError);
    });
}

HRESULT BrowserEventSink::OnEvent(DISPID id, const DISPPARAMS& params, UINT* argError) {
    switch (id) {
        case DISPID_BEFORENAVIGATE2: {
            // (frame, URL, flags, target frame, post data, headers, cancel)
            EventArgs args(params, 7);
            // Only the arguments the owner needs are read. The four from flags to headers are not,
            // so their types are not checked.
            IDispatch* frame = args.Dispatch(0);
            CString url = args.Text(1);
            VARIANT_BOOL* cancelFlag = args.BoolReference(6);
            // Must come before cancelFlag is used: it is null when its argument was refused.
            if (!args.Ok()) return args.Error(argError);
            // Tested after the arguments, so a malformed call gets its error even when no owner is
            // left.
            if (!m_owner) return S_OK;
            // The flag's present value goes in, so an owner that does not touch cancel leaves the
            // decision as it stood.
            bool cancel = *cancelFlag != VARIANT_FALSE;
            m_owner->OnBeforeNavigate2(frame, url, cancel);
            // Uses only the control's flag and no member, so it does not matter if the handler has
            // cleared the owner.
            WriteCancel(cancelFlag, cancel);
            return S_OK;
        }
        // Both events carry the same two arguments and differ only in the owner's method.
        case DISPID_NAVIGATECOMPLETE2:
        case DISPID_DOCUMENTCOMPLETE: {
            // (frame, URL)
            EventArgs args(params, 2);
            IDispatch* frame = args.Dispatch(0);
            CString url = args.Text(1);
            if (!args.Ok()) return args.Error(argError);
            if (!m_owner) return S_OK;
            if (id == DISPID_NAVIGATECOMPLETE2) {
                m_owner->OnNavigateComplete2(frame, url);
            } else {
                m_owner->OnDocumentComplete(frame, url);
            }
            return S_OK;
        }
        case DISPID_NEWWINDOW3: {
            // (new window slot, cancel, flags, context URL, URL)
            EventArgs args(params, 5);
            IDispatch** newWindow = args.DispatchReference(0);
            VARIANT_BOOL* cancelFlag = args.BoolReference(1);
            long flags = args.Long(2);
            CString contextUrl = args.Text(3);
            CString url = args.Text(4);
            if (!args.Ok()) return args.Error(argError);
            if (!m_owner) return S_OK;
            bool cancel = *cancelFlag != VARIANT_FALSE;
            // The slot is the control's own, so what the owner stores there reaches the control
            // directly; only cancel takes the detour through a local.
            m_owner->OnNewWindow3(newWindow, cancel, static_cast<DWORD>(flags), contextUrl, url);
            WriteCancel(cancelFlag, cancel);
            return S_OK;
        }
        case DISPID_TITLECHANGE: {
            EventArgs args(params, 1);
            CString title = args.Text(0);
            if (!args.Ok()) return args.Error(argError);
            if (m_owner) m_owner->OnTitleChange(title);
            return S_OK;
        }
        case DISPID_PROGRESSCHANGE: {
            EventArgs args(params, 2);
            long progress = args.Long(0);
            long maximum = args.Long(1);
            if (!args.Ok()) return args.Error(argError);
            if (m_owner) m_owner->OnProgressChange(progress, maximum);
            return S_OK;
        }
        case DISPID_NAVIGATEERROR: {
            // (frame, URL, target frame, status code, cancel)
            EventArgs args(params, 5);
            IDispatch* frame = args.Dispatch(0);
            CString url = args.Text(1);
            // Index 3, because the target frame at index 2 is left unread.
            long status = args.Long(3);
            VARIANT_BOOL* cancelFlag = args.BoolReference(4);
            if (!args.Ok()) return args.Error(argError);
            if (!m_owner) return S_OK;
            bool cancel = *cancelFlag != VARIANT_FALSE;
            m_owner->OnNavigateError(frame, url, status, cancel);
            WriteCancel(cancelFlag, cancel);
            return S_OK;
        }
        default:
            // The many events no host acts on.
            return DISP_E_MEMBERNOTFOUND;
    }
}
