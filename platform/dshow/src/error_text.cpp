// AMGetErrorTextW: one text per code of the media layer.
#include <dshow.h>

#include <algorithm>
#include <string_view>

namespace {

// The views point at string literals, which live as long as the program, so an entry owns nothing
// and nothing has to be freed. The length of a view leaves out the terminator.
struct ErrorText {
    HRESULT hr;
    std::u16string_view text;
};

// The table holds success codes (VFW_S_) as well as failures, since a caller may ask about either.
// The lookup walks it from the top and stops at the first match, so the order is free as long as
// each code appears once. The array takes its size from the rows: a new code needs one more row
// and no other change. General COM codes such as E_POINTER have no row, and the function answers 0
// for them.
constexpr ErrorText kTexts[] = {
    {VFW_S_NO_MORE_ITEMS, u"The end of the list has been reached."},
    {VFW_S_DUPLICATE_NAME, u"A filter with the same name was already in the graph; the filter "
                           u"was added under another name."},
    {VFW_S_STATE_INTERMEDIATE, u"The state change has not finished yet."},
    {VFW_S_PARTIAL_RENDER, u"Some of the streams could not be rendered."},
    {VFW_S_CANT_CUE, u"The filter is paused but cannot produce data."},
    {VFW_S_NO_STOP_TIME, u"The sample has a start time but no stop time."},
    {VFW_E_INVALIDMEDIATYPE, u"The media type is not valid."},
    {VFW_E_INVALIDSUBTYPE, u"The media subtype is not valid."},
    {VFW_E_NEED_OWNER, u"The object can only be created inside another object."},
    {VFW_E_ENUM_OUT_OF_SYNC, u"The enumerator no longer matches the list it walks; reset it."},
    {VFW_E_ALREADY_CONNECTED, u"At least one of the pins is already connected."},
    {VFW_E_FILTER_ACTIVE, u"The operation is not possible while the filter is active."},
    {VFW_E_NO_TYPES, u"The pin offers no media types."},
    {VFW_E_NO_ACCEPTABLE_TYPES, u"The two pins have no media type in common."},
    {VFW_E_INVALID_DIRECTION, u"Two pins of the same direction cannot be connected."},
    {VFW_E_NOT_CONNECTED, u"The pin is not connected."},
    {VFW_E_NO_ALLOCATOR, u"No sample allocator is available."},
    {VFW_E_RUNTIME_ERROR, u"A run-time error occurred."},
    {VFW_E_BUFFER_NOTSET, u"No buffer space has been set."},
    {VFW_E_BUFFER_OVERFLOW, u"The buffer is too small."},
    {VFW_E_BADALIGN, u"The buffer alignment is not valid."},
    {VFW_E_ALREADY_COMMITTED, u"The allocator is committed; its properties cannot change."},
    {VFW_E_BUFFERS_OUTSTANDING, u"Buffers of the allocator are still in use."},
    {VFW_E_NOT_COMMITTED, u"The allocator is not committed."},
    {VFW_E_SIZENOTSET, u"The allocator has no buffer size."},
    {VFW_E_NO_CLOCK, u"No clock is set for synchronisation."},
    {VFW_E_NO_SINK, u"No quality sink has been set."},
    {VFW_E_NO_INTERFACE, u"A required interface is not offered."},
    {VFW_E_NOT_FOUND, u"The object or name was not found."},
    {VFW_E_CANNOT_CONNECT, u"No combination of filters connects the two pins."},
    {VFW_E_CANNOT_RENDER, u"No combination of filters renders the stream."},
    {VFW_E_CHANGING_FORMAT, u"The format could not be changed."},
    {VFW_E_STATE_CHANGED, u"The state changed while the operation ran."},
    {VFW_E_NOT_STOPPED, u"The filter must be stopped for this operation."},
    {VFW_E_NOT_PAUSED, u"The filter must be paused for this operation."},
    {VFW_E_NOT_RUNNING, u"The filter must be running for this operation."},
    {VFW_E_WRONG_STATE, u"The filter is in the wrong state for this operation."},
    {VFW_E_START_TIME_AFTER_END, u"The start time is after the end time."},
    {VFW_E_TYPE_NOT_ACCEPTED, u"The media type is not accepted."},
    {VFW_E_SAMPLE_REJECTED, u"The sample was refused because the filter is not running."},
    {VFW_E_SAMPLE_REJECTED_EOS, u"The sample was refused because the stream has ended."},
    {VFW_E_DUPLICATE_NAME, u"A filter with this name is already in the graph."},
    {VFW_E_TIMEOUT, u"The operation timed out."},
    {VFW_E_INVALID_FILE_FORMAT, u"The file format is not valid."},
    {VFW_E_ENUM_OUT_OF_RANGE, u"The list has fewer items than asked for."},
    {VFW_E_CIRCULAR_GRAPH, u"The connection would make the graph circular."},
    {VFW_E_ADVISE_ALREADY_SET, u"An advise request is already set."},
    {VFW_E_NO_ADVISE_SET, u"No advise request is set."},
    {VFW_E_SAMPLE_TIME_NOT_SET, u"The sample has no time stamps."},
    {VFW_E_NO_TRANSPORT, u"The pins cannot exchange samples."},
    {VFW_E_NOT_IN_GRAPH, u"The filter is not in a filter graph."},
    {VFW_E_NO_CAPTURE_HARDWARE, u"No capture hardware is available."},
    {E_PROP_ID_UNSUPPORTED, u"The property is not supported."},
    {E_PROP_SET_UNSUPPORTED, u"The property set is not supported."},
};

} // namespace

// Returns the number of characters copied, without the terminator. For VFW_E_NOT_CONNECTED the
// text has 25 characters: a buffer of 160 gets all of them and the result is 25, while a buffer of
// 10 gets "The pin i" and the result is 9.
DWORD WINAPI AMGetErrorTextW(HRESULT hr, WCHAR* pbuffer, DWORD MaxLen) {
    // A length of 0 has to be turned away here: MaxLen - 1 below is unsigned and would wrap to the
    // largest DWORD, so the whole text would be copied into a buffer with no room.
    if (!pbuffer || MaxLen == 0)
        return 0;
    auto it = std::find_if(std::begin(kTexts), std::end(kTexts),
                           [hr](const ErrorText& e) { return e.hr == hr; });
    // The buffer is left untouched for an unknown code, so a caller must look at the result before
    // reading it.
    if (it == std::end(kTexts))
        return 0;
    // MaxLen counts characters, not bytes, and includes the terminator, hence the one held back. A
    // longer text is cut without any sign in the result. With MaxLen 1 only the terminator is
    // written and the result is 0, the same as for an unknown code.
    const DWORD n = std::min<DWORD>(DWORD(it->text.size()), MaxLen - 1);
    std::copy_n(it->text.data(), n, pbuffer);
    // The copy took characters only, so the terminator is added here; n is at most MaxLen - 1,
    // which keeps this index inside the buffer.
    pbuffer[n] = 0;
    return n;
}
