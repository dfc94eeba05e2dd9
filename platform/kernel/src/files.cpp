// ZwCreateFile, ZwWriteFile, ZwReadFile on files: "\??\c:\..." names a file under
// VELMORA_HOME/drive_c. Other names starting with a backslash are opened in the object namespace.
#include "io_manager.h"
#include "irql.h"
#include "kernel_handles.h"

#include "velm/win32/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velm::kernel {
namespace {

// Backs kernel file handles with POSIX descriptors. ZwCreateFile sends device names to
// open_device_handle; for other names it maps the path, translates access and disposition into
// open flags and puts the descriptor, wrapped in this class, into the handle table. The remaining
// calls look the wrapper up again and hold a shared reference in keep, so a close on another
// thread cannot close the descriptor in the middle of a call. It is closed when the last reference
// goes. Failed system calls are reported as NTSTATUS values derived from errno.
class FileHandle final : public KernelHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    ~FileHandle() override { ::close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_;
};

// Length is in bytes and the buffer need not be terminated, so the size is taken from it. A
// missing string or buffer gives an empty name.
std::u16string text_of(PCUNICODE_STRING s) {
    return s && s->Buffer ? std::u16string(s->Buffer, s->Length / sizeof(WCHAR)) : u"";
}

// Errors without an entry of their own become STATUS_UNSUCCESSFUL.
NTSTATUS status_of_errno(int e) {
    switch (e) {
    case ENOENT:
        return STATUS_OBJECT_NAME_NOT_FOUND;
    case ENOTDIR:
        return STATUS_OBJECT_PATH_NOT_FOUND;
    case EEXIST:
        return STATUS_OBJECT_NAME_COLLISION;
    case EACCES:
    case EPERM:
        return STATUS_ACCESS_DENIED;
    default:
        return STATUS_UNSUCCESSFUL;
    }
}

// The file behind a handle for a read or write, which needs PASSIVE_LEVEL; *status says why
// there is none.
FileHandle* transfer_file(HANDLE handle, const char* api, std::shared_ptr<win32::Object>* keep,
                          NTSTATUS* status) {
    if (!check_irql_at_most(PASSIVE_LEVEL, api)) {
        *status = STATUS_INVALID_DEVICE_STATE;
        return nullptr;
    }
    // The returned pointer is valid only while the caller holds *keep.
    auto* f = kernel_handle_as<FileHandle>(handle, keep);
    *status = f ? STATUS_SUCCESS : STATUS_INVALID_HANDLE;
    return f;
}

// The status and byte count of a transfer that returned n (negative: failed with errno).
NTSTATUS transfer_result(ssize_t n, NTSTATUS success, PIO_STATUS_BLOCK io) {
    // Reads errno, so no other call that could change it may come between the transfer and this
    // function.
    NTSTATUS status = n < 0 ? status_of_errno(errno) : success;
    if (io)
        *io = {{status}, (ULONG_PTR)(n < 0 ? 0 : n)};
    return status;
}

} // namespace
} // namespace velm::kernel

using namespace velm::kernel;

NTSTATUS NTAPI ZwCreateFile(PHANDLE FileHandleOut, ACCESS_MASK DesiredAccess,
                            POBJECT_ATTRIBUTES ObjectAttributes, PIO_STATUS_BLOCK IoStatusBlock,
                            PLARGE_INTEGER, ULONG, ULONG, ULONG CreateDisposition, ULONG, PVOID,
                            ULONG) {
    if (!check_irql_at_most(PASSIVE_LEVEL, "ZwCreateFile"))
        return STATUS_INVALID_DEVICE_STATE;
    if (!FileHandleOut || !ObjectAttributes || !ObjectAttributes->ObjectName)
        return STATUS_INVALID_PARAMETER;
    std::u16string name = text_of(ObjectAttributes->ObjectName);
    if (is_device_name(name)) {
        NTSTATUS status = open_device_handle(name, FileHandleOut);
        if (IoStatusBlock)
            *IoStatusBlock = {{status}, NT_SUCCESS(status) ? (ULONG_PTR)FILE_OPENED : 0};
        return status;
    }
    auto path = velm::win32::map_path(name);
    bool writes =
        DesiredAccess & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_ALL);
    bool reads = DesiredAccess & (GENERIC_READ | FILE_READ_DATA | GENERIC_ALL);
    // Without read or write access, for example when only attributes are wanted, the file is still
    // opened read-only, because a descriptor is needed.
    int flags = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
    // Append access without general write access: every plain write then lands at the end of the
    // file, wherever the position is.
    if ((DesiredAccess & FILE_APPEND_DATA) && !(DesiredAccess & FILE_WRITE_DATA))
        flags |= O_APPEND;
    ULONG_PTR information = FILE_OPENED;
    struct stat st;
    // Looked up before the open, which does not tell whether O_CREAT made the file. It only
    // decides the information reported, not whether the open succeeds.
    bool exists = ::stat(path.c_str(), &st) == 0;
    switch (CreateDisposition) {
    case FILE_CREATE:
        // O_EXCL makes an existing file fail with EEXIST, which is returned as
        // STATUS_OBJECT_NAME_COLLISION.
        flags |= O_CREAT | O_EXCL;
        information = FILE_CREATED;
        break;
    case FILE_OPEN_IF:
        flags |= O_CREAT;
        information = exists ? FILE_OPENED : FILE_CREATED;
        break;
    case FILE_OVERWRITE:
        // Without O_CREAT a missing file fails with ENOENT instead of being created.
        flags |= O_TRUNC;
        information = FILE_OVERWRITTEN;
        break;
    case FILE_OVERWRITE_IF:
    case FILE_SUPERSEDE:
        flags |= O_CREAT | O_TRUNC;
        information = exists ? FILE_OVERWRITTEN : FILE_CREATED;
        break;
    // Covers FILE_OPEN: no extra flags, so the file must exist and keeps its contents.
    default:
        break;
    }
    // Missing parent directories are made as well, but only for dispositions that may create the
    // file.
    if (flags & O_CREAT)
        std::filesystem::create_directories(path.parent_path());
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        NTSTATUS status = status_of_errno(errno);
        if (IoStatusBlock)
            *IoStatusBlock = {{status}, 0};
        return status;
    }
    // From here the wrapper owns the descriptor; if no handle can be inserted, dropping the
    // wrapper closes it.
    HANDLE h = velm::win32::insert_handle(std::make_shared<velm::kernel::FileHandle>(fd));
    if (!h)
        return STATUS_INSUFFICIENT_RESOURCES;
    *FileHandleOut = h;
    if (IoStatusBlock)
        *IoStatusBlock = {{STATUS_SUCCESS}, information};
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI ZwOpenFile(PHANDLE FileHandle, ACCESS_MASK DesiredAccess,
                          POBJECT_ATTRIBUTES ObjectAttributes, PIO_STATUS_BLOCK IoStatusBlock,
                          ULONG ShareAccess, ULONG OpenOptions) {
    // FILE_OPEN means that this call never creates or truncates a file.
    return ZwCreateFile(FileHandle, DesiredAccess, ObjectAttributes, IoStatusBlock, NULL, 0,
                        ShareAccess, FILE_OPEN, OpenOptions, NULL, 0);
}

NTSTATUS NTAPI ZwWriteFile(HANDLE FileHandle, HANDLE, PIO_APC_ROUTINE, PVOID,
                           PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer, ULONG Length,
                           PLARGE_INTEGER ByteOffset, PULONG) {
    std::shared_ptr<velm::win32::Object> keep;
    NTSTATUS status;
    auto* f = transfer_file(FileHandle, "ZwWriteFile", &keep, &status);
    if (!f)
        return status;
    ssize_t n;
    // This special offset is negative as a 64-bit number, so it is tested before the ordinary
    // offsets.
    if (ByteOffset && ByteOffset->HighPart == -1 &&
        ByteOffset->LowPart == FILE_WRITE_TO_END_OF_FILE) {
        lseek(f->fd(), 0, SEEK_END);
        n = ::write(f->fd(), Buffer, Length);
    } else if (ByteOffset && ByteOffset->QuadPart >= 0) {
        // Writes at the given offset and leaves the file position alone, unlike the other two
        // branches.
        n = ::pwrite(f->fd(), Buffer, Length, ByteOffset->QuadPart);
    } else {
        // No offset, or another negative one: continue at the current position.
        n = ::write(f->fd(), Buffer, Length);
    }
    return transfer_result(n, STATUS_SUCCESS, IoStatusBlock);
}

NTSTATUS NTAPI ZwReadFile(HANDLE FileHandle, HANDLE, PIO_APC_ROUTINE, PVOID,
                          PIO_STATUS_BLOCK IoStatusBlock, PVOID Buffer, ULONG Length,
                          PLARGE_INTEGER ByteOffset, PULONG) {
    std::shared_ptr<velm::win32::Object> keep;
    NTSTATUS status;
    auto* f = transfer_file(FileHandle, "ZwReadFile", &keep, &status);
    if (!f)
        return status;
    ssize_t n = ByteOffset && ByteOffset->QuadPart >= 0
                    ? ::pread(f->fd(), Buffer, Length, ByteOffset->QuadPart)
                    : ::read(f->fd(), Buffer, Length);
    // Zero bytes mean end of file only if some were asked for; a read of length 0 succeeds. If n
    // is negative, transfer_result uses errno instead of this status.
    return transfer_result(n, n == 0 && Length ? STATUS_END_OF_FILE : STATUS_SUCCESS,
                           IoStatusBlock);
}

NTSTATUS NTAPI ZwQueryInformationFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock,
                                      PVOID FileInformation, ULONG Length,
                                      FILE_INFORMATION_CLASS FileInformationClass) {
    std::shared_ptr<velm::win32::Object> keep;
    auto* f = kernel_handle_as<velm::kernel::FileHandle>(FileHandle, &keep);
    if (!f)
        return STATUS_INVALID_HANDLE;
    struct stat st;
    if (fstat(f->fd(), &st) != 0)
        return status_of_errno(errno);
    // Class and buffer size are tested together, so a buffer too small for its class ends in
    // STATUS_INVALID_PARAMETER, like an unsupported class.
    if (FileInformationClass == FileStandardInformation &&
        Length >= sizeof(FILE_STANDARD_INFORMATION)) {
        auto* info = static_cast<PFILE_STANDARD_INFORMATION>(FileInformation);
        *info = {};
        info->EndOfFile.QuadPart = st.st_size;
        // st_blocks counts 512-byte units, whatever the block size of the file system. For a
        // sparse file this can be less than EndOfFile.
        info->AllocationSize.QuadPart = st.st_blocks * 512;
        info->NumberOfLinks = (ULONG)st.st_nlink;
    } else if (FileInformationClass == FilePositionInformation &&
               Length >= sizeof(FILE_POSITION_INFORMATION)) {
        // Seeking by 0 from the current position returns it without moving it. Transfers with an
        // explicit offset do not show up here.
        static_cast<PFILE_POSITION_INFORMATION>(FileInformation)->CurrentByteOffset.QuadPart =
            lseek(f->fd(), 0, SEEK_CUR);
    } else {
        return STATUS_INVALID_PARAMETER;
    }
    if (IoStatusBlock)
        *IoStatusBlock = {{STATUS_SUCCESS}, Length};
    return STATUS_SUCCESS;
}

NTSTATUS NTAPI ZwFlushBuffersFile(HANDLE FileHandle, PIO_STATUS_BLOCK IoStatusBlock) {
    std::shared_ptr<velm::win32::Object> keep;
    auto* f = kernel_handle_as<velm::kernel::FileHandle>(FileHandle, &keep);
    if (!f)
        return STATUS_INVALID_HANDLE;
    fsync(f->fd());
    // A flush transfers nothing to the caller, so the count is 0.
    if (IoStatusBlock)
        *IoStatusBlock = {{STATUS_SUCCESS}, 0};
    return STATUS_SUCCESS;
}
