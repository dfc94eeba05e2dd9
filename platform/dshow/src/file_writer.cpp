/*
 * Writes a byte stream to a file on behalf of the filter connected upstream. That filter does not
 * deliver samples here: it queries the input pin for IStream, and the pin forwards each call to
 * the file object of its filter. Pause opens the file under the stored name and mode; Stop first
 * lets the upstream pin finish its output and then closes the file.
 */
#include "file_writer.h"

#include "classes.h"
#include "file_writer_feed.h"

#include "velm/com/ptr.h"

#include <algorithm>

namespace velm::dshow {

// The pin is a member of the writer, so the plain back pointer cannot outlive it.
FileWriterInput::FileWriterInput(FileWriter* writer, CCritSec* lock, HRESULT* phr)
    : CBasePin(u"FileWriterInput", writer, lock, phr, u"in", PINDIR_INPUT), writer_(writer) {}

STDMETHODIMP FileWriterInput::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IStream || riid == IID_ISequentialStream)
        return GetInterface(static_cast<IStream*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

// Only the major type is checked; any subtype will do. The base class takes S_FALSE as a refusal.
HRESULT FileWriterInput::CheckMediaType(const CMediaType* pmt) {
    return *pmt->Type() == MEDIATYPE_Stream ? S_OK : S_FALSE;
}

STDMETHODIMP FileWriterInput::EndOfStream() {
    writer_->NotifyEvent(EC_COMPLETE, S_OK, LONG_PTR(static_cast<IBaseFilter*>(writer_)));
    return S_OK;
}

// The stream calls do not take the filter lock; the file object has its own, so an upstream thread
// can write while the filter changes state.
STDMETHODIMP FileWriterInput::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    return pv ? writer_->file_.read(pv, cb, pcbRead) : E_POINTER;
}

STDMETHODIMP FileWriterInput::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    return pv ? writer_->file_.write(pv, cb, pcbWritten) : E_POINTER;
}

STDMETHODIMP FileWriterInput::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                   ULARGE_INTEGER* plibNewPosition) {
    ULONGLONG at = 0;
    HRESULT hr = writer_->file_.seek(dlibMove.QuadPart, dwOrigin, &at);
    if (SUCCEEDED(hr) && plibNewPosition)
        plibNewPosition->QuadPart = at;
    return hr;
}

STDMETHODIMP FileWriterInput::SetSize(ULARGE_INTEGER libNewSize) {
    return writer_->file_.set_size(libNewSize.QuadPart);
}

FileWriter::FileWriter(HRESULT* phr)
    : CBaseFilter(u"File Writer", nullptr, &lock_, CLSID_FileWriter, phr),
      input_(this, &lock_, phr) {}

STDMETHODIMP FileWriter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IFileSinkFilter || riid == IID_IFileSinkFilter2)
        return GetInterface(static_cast<IFileSinkFilter2*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP FileWriter::Pause() {
    CAutoLock lock(&lock_);
    // Going from running to paused keeps the open file and its position; only a start from stopped
    // opens it.
    if (IsStopped()) {
        if (name_.empty())
            return E_FAIL;
        // Without AM_FILE_OVERWRITE an existing file is written over from its start, and old bytes
        // beyond the new data remain.
        HRESULT hr = file_.open(name_, mode_ & AM_FILE_OVERWRITE);
        if (FAILED(hr))
            return hr;
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP FileWriter::Stop() {
    // Not under the filter lock: the feeding filter writes through the stream meanwhile.
    velm::com::ComPtr<IFileWriterFeed> feed;
    if (IPin* upstream = input_.GetConnected())
        upstream->QueryInterface(IID_IFileWriterFeed, feed.put_void());
    // FinishFile has to come before the close, because writes to a closed file fail with
    // E_UNEXPECTED. The state check keeps a second Stop from finishing the file again.
    if (feed && !IsStopped())
        feed->FinishFile();
    CAutoLock lock(&lock_);
    file_.close();
    return CBaseFilter::Stop();
}

// The name is only stored: it takes effect at the next Pause from stopped, and a file already open
// is not affected.
STDMETHODIMP FileWriter::SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE*) {
    if (!pszFileName)
        return E_POINTER;
    CAutoLock lock(&lock_);
    name_ = pszFileName;
    return S_OK;
}

STDMETHODIMP FileWriter::GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) {
    if (!ppszFileName)
        return E_POINTER;
    CAutoLock lock(&lock_);
    *ppszFileName = nullptr;
    // Filled in before the name is checked, so the caller gets the type even when the call fails
    // for want of a name.
    if (pmt) {
        *pmt = AM_MEDIA_TYPE{};
        pmt->majortype = MEDIATYPE_Stream;
    }
    if (name_.empty())
        return E_FAIL;
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((name_.size() + 1) * sizeof(WCHAR)));
    if (!copy)
        return E_OUTOFMEMORY;
    std::copy_n(name_.c_str(), name_.size() + 1, copy);
    *ppszFileName = copy;
    return S_OK;
}

STDMETHODIMP FileWriter::SetMode(DWORD dwFlags) {
    if (dwFlags & ~DWORD(AM_FILE_OVERWRITE))
        return E_INVALIDARG;
    CAutoLock lock(&lock_);
    mode_ = dwFlags;
    return S_OK;
}

STDMETHODIMP FileWriter::GetMode(DWORD* pdwFlags) {
    if (!pdwFlags)
        return E_POINTER;
    CAutoLock lock(&lock_);
    *pdwFlags = mode_;
    return S_OK;
}

IUnknown* make_file_writer() {
    HRESULT hr = S_OK;
    auto* writer = new FileWriter(&hr);
    // A base-class object starts with a count of zero, so this is the caller's reference. With no
    // outer object, GetOwner gives the writer's own IUnknown.
    writer->NonDelegatingAddRef();
    return writer->GetOwner();
}

} // namespace velm::dshow
