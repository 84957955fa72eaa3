/*
 * Supplies the player's real page reader and desktop lookup as replaceable functions. The reader
 * goes from the browser to its document, asks that for its span elements, and copies each one's id
 * and inner text into a PageSpan.
 */
#include "player/PlayerSeams.h"

#include <mshtml.h>

#include "framework/ComPtr.h"

namespace {

CString AttributeText(IHTMLElement* element, const wchar_t* name) {
    VARIANT value;
    ::VariantInit(&value);
    BSTR attribute = ::SysAllocString(name);
    HRESULT hr = element->getAttribute(attribute, 0, &value);
    ::SysFreeString(attribute);
    CString text;
    // An element without the attribute gives no string variant, so the text stays empty.
    if (SUCCEEDED(hr) && value.vt == VT_BSTR && value.bstrVal) text = value.bstrVal;
    ::VariantClear(&value);
    return text;
}

// Appends to spans and does not clear it first. A page without spans still gives true; false means
// the collection could not be reached.
bool ReadDocumentSpans(IWebBrowser2* browser, std::vector<PageSpan>& spans) {
    if (!browser) return false;
    ComPtr<IDispatch> documentDispatch;
    // get_Document can succeed and still give null, so both are tested.
    if (FAILED(browser->get_Document(documentDispatch.Put())) || !documentDispatch) return false;
    ComPtr<IHTMLDocument2> document;
    if (FAILED(documentDispatch.As(document))) return false;
    ComPtr<IHTMLElementCollection> all;
    if (FAILED(document->get_all(all.Put())) || !all) return false;
    VARIANT tag;
    tag.vt = VT_BSTR;
    tag.bstrVal = ::SysAllocString(L"span");
    ComPtr<IDispatch> spanDispatch;
    // The tag variant goes in by value and its string stays ours, hence the VariantClear after the
    // call.
    HRESULT hr = all->tags(tag, spanDispatch.Put());
    ::VariantClear(&tag);
    if (FAILED(hr) || !spanDispatch) return false;
    ComPtr<IHTMLElementCollection> spanCollection;
    if (FAILED(spanDispatch.As(spanCollection))) return false;
    long length = 0;
    spanCollection->get_length(&length);
    for (long i = 0; i < length; ++i) {
        VARIANT index;
        index.vt = VT_I4;
        index.lVal = i;
        VARIANT none;
        ::VariantInit(&none);
        ComPtr<IDispatch> item;
        // An element that cannot be read is skipped, so spans may hold fewer entries than length.
        if (FAILED(spanCollection->item(index, none, item.Put())) || !item) continue;
        ComPtr<IHTMLElement> element;
        if (FAILED(item.As(element))) continue;
        PageSpan span;
        span.id = AttributeText(element.Get(), L"id");
        BSTR text = nullptr;
        // An element without text can succeed with a null string; SysFreeString accepts null.
        if (SUCCEEDED(element->get_innerText(&text)) && text) span.innerText = text;
        ::SysFreeString(text);
        spans.push_back(span);
    }
    return true;
}

}  // namespace

PlayerSeams PlayerSeams::Real() {
    PlayerSeams seams;
    seams.readSpans = &ReadDocumentSpans;
    seams.desktopFolders = [] { return GetDesktopFolders(); };
    return seams;
}
