// The file writer: its input takes a stream (the multiplexer writes through the pin's IStream)
// into the file named with IFileSinkFilter, opened at Pause and closed at Stop.
#pragma once

#include "file_writer_file.h"

#include <streams.h>

#include <string>

namespace velm::dshow {

class FileWriter;

class FileWriterInput : public CBasePin, public IStream {
public:
    FileWriterInput(FileWriter* writer, CCritSec* lock, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    STDMETHODIMP BeginFlush() override { return S_OK; }
    STDMETHODIMP EndFlush() override { return S_OK; }
    // The file is complete: the graph hears EC_COMPLETE.
    STDMETHODIMP EndOfStream() override;

    // IStream on the open file.
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    STDMETHODIMP Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                      ULARGE_INTEGER* plibNewPosition) override;
    STDMETHODIMP SetSize(ULARGE_INTEGER libNewSize) override;
    STDMETHODIMP Commit(DWORD) override { return S_OK; }

private:
    FileWriter* writer_;
};

class FileWriter : public CBaseFilter, public IFileSinkFilter2 {
public:
    explicit FileWriter(HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? &input_ : nullptr; }

    // From stopped: opens the file (an existing one is cut only with AM_FILE_OVERWRITE).
    STDMETHODIMP Pause() override;
    // Lets the filter that writes into the stream finish its file, then closes it.
    STDMETHODIMP Stop() override;

    STDMETHODIMP SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP SetMode(DWORD dwFlags) override;
    STDMETHODIMP GetMode(DWORD* pdwFlags) override;

private:
    friend class FileWriterInput;

    CCritSec lock_;
    FileWriterInput input_;
    FileWriterFile file_;
    std::u16string name_;
    DWORD mode_ = 0;
};

} // namespace velm::dshow
