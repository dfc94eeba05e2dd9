// ReadFile/WriteFile for every I/O object, and the file-pointer and size calls for files.
#include "fileapi.h"

#include "file_errors.h"
#include "file_object.h"

using namespace velm::win32;

namespace {

// Checks shared by ReadFile and WriteFile; null with the last error set when they fail.
std::shared_ptr<IoObject> io_target(HANDLE handle, const void* buffer, DWORD size, DWORD* done,
                                    OVERLAPPED* overlapped) {
    // Cleared before the checks, so a request that is refused leaves a count of 0.
    if (done)
        *done = 0;
    // The checks run in a fixed order, so a bad handle is reported before bad pointers. A null
    // buffer is accepted when the size is 0.
    auto object = lookup_handle_as<IoObject>(handle);
    if (!object)
        fail_with(ERROR_INVALID_HANDLE);
    else if (!done && !overlapped)
        fail_with(ERROR_INVALID_PARAMETER);
    else if (!buffer && size)
        fail_with(ERROR_NOACCESS);
    else
        return object;
    return nullptr;
}

} // namespace

// The shared pointer keeps the object alive until the read returns, even if another thread closes
// the handle meanwhile.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    auto object =
        io_target(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
    return object &&
           object->read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    auto object =
        io_target(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
    return object &&
           object->write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh,
                            DWORD dwMoveMethod) {
    DWORD error = ERROR_SUCCESS;
    auto file = file_from_handle(hFile, &error);
    // With a high part, the low part is taken as unsigned: high 0 and low -1 move forward by
    // 4294967295, while high -1 and low -10 give -10. Without it, the low part keeps its sign and
    // -1 moves back one byte.
    LONGLONG distance =
        lpDistanceToMoveHigh
            ? LONGLONG((ULONGLONG(DWORD(*lpDistanceToMoveHigh)) << 32) | DWORD(lDistanceToMove))
            : LONGLONG(lDistanceToMove);
    // Without the high part the new position must fit in 32 bits.
    LONGLONG limit = lpDistanceToMoveHigh ? INT64_MAX : LONGLONG(0xFFFFFFFE);
    LONGLONG position = 0;
    // The limit 0xFFFFFFFE used without a high part keeps a real position from looking like
    // INVALID_SET_FILE_POINTER. A target above it is refused and the position stays where it was.
    if (file)
        error = file->seek(distance, dwMoveMethod, &position, limit);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_SET_FILE_POINTER;
    }
    // Written only after success, so a failed call leaves the caller's high part unchanged.
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = LONG(ULONGLONG(position) >> 32);
    // Possible only with a high part, for example at position 0x1FFFFFFFF, whose low half equals
    // the failure value.
    if (DWORD(position) == INVALID_SET_FILE_POINTER)
        SetLastError(NO_ERROR); // the caller tells this success from a failure by the error
    return DWORD(position);
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                             PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
    DWORD error = ERROR_SUCCESS;
    auto file = file_from_handle(hFile, &error);
    LONGLONG position = 0;
    // When the handle is no file, error already holds the reason from file_from_handle and the
    // seek is skipped.
    if (file)
        error = file->seek(liDistanceToMove.QuadPart, dwMoveMethod, &position);
    if (error != ERROR_SUCCESS)
        return fail_with(error);
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = position;
    return TRUE;
}

// Cuts or extends the file to the position kept in the FileObject, so the caller moves the file
// pointer first.
BOOL WINAPI SetEndOfFile(HANDLE hFile) {
    DWORD error = ERROR_SUCCESS;
    auto file = file_from_handle(hFile, &error);
    if (file)
        error = file->set_end();
    return error == ERROR_SUCCESS ? TRUE : fail_with(error);
}

// A file handle without write access fails with ERROR_ACCESS_DENIED from flush, and an unknown
// handle with ERROR_INVALID_HANDLE.
BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    DWORD error = ERROR_SUCCESS;
    auto file = file_from_handle(hFile, &error);
    if (file)
        error = file->flush();
    else if (error == ERROR_INVALID_FUNCTION)
        error = ERROR_SUCCESS; // devices have nothing buffered here
    return error == ERROR_SUCCESS ? TRUE : fail_with(error);
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    DWORD error = ERROR_SUCCESS;
    auto file = file_from_handle(hFile, &error);
    LONGLONG size = 0;
    // A null result pointer turns into an error here, so the store after the error check is
    // reached only with a valid pointer. A bad handle takes precedence over it.
    if (file && !lpFileSize)
        error = ERROR_INVALID_PARAMETER;
    else if (file)
        error = file->size(&size);
    if (error != ERROR_SUCCESS)
        return fail_with(error);
    lpFileSize->QuadPart = size;
    return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(hFile, &size))
        return INVALID_FILE_SIZE;
    if (lpFileSizeHigh)
        *lpFileSizeHigh = DWORD(size.HighPart);
    // A size such as 0xFFFFFFFF has the same low half as the failure value, so the cleared error
    // marks it as a success.
    if (size.LowPart == INVALID_FILE_SIZE)
        SetLastError(NO_ERROR);
    return size.LowPart;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
    DWORD error = ERROR_SUCCESS;
    if (file_from_handle(hFile, &error)) {
        SetLastError(NO_ERROR);
        return FILE_TYPE_DISK;
    }
    // ERROR_INVALID_FUNCTION from file_from_handle means an I/O object that is not a file, which
    // is a valid answer here: FILE_TYPE_CHAR with no error. Otherwise the type is unknown and the
    // error is kept.
    SetLastError(error == ERROR_INVALID_FUNCTION ? DWORD(NO_ERROR) : error);
    return error == ERROR_INVALID_FUNCTION ? FILE_TYPE_CHAR : FILE_TYPE_UNKNOWN;
}
