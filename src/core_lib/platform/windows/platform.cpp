#include "core_lib/platform/platform.hpp"

#include "core_lib/platform/windows/wide.hpp"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <algorithm>
#include <clocale>

namespace brackwood {

namespace {

/// For functions that only newer versions of Windows have, or that no import library offers.
template <typename Function>
Function* system_function(const wchar_t* module, const char* name)
{
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

std::string native_architecture()
{
    // GetNativeSystemInfo tells an emulated x64 process that an ARM machine is x64.
    USHORT emulated = 0;
    USHORT machine = 0;
    const auto query = system_function<BOOL WINAPI(HANDLE, USHORT*, USHORT*)>(L"kernel32.dll", "IsWow64Process2");
    if (query && query(GetCurrentProcess(), &emulated, &machine) && machine == IMAGE_FILE_MACHINE_ARM64)
        return "arm64";

    SYSTEM_INFO system{};
    GetNativeSystemInfo(&system);
    switch (system.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
        return "x86";
    case PROCESSOR_ARCHITECTURE_AMD64:
        return "amd64";
    case PROCESSOR_ARCHITECTURE_ARM:
        return "arm";
    case PROCESSOR_ARCHITECTURE_ARM64:
        return "arm64";
    default:
        auto name = environment_variable("PROCESSOR_ARCHITEW6432").value_or("");
        if (name.empty())
            name = environment_variable("PROCESSOR_ARCHITECTURE").value_or("");
        std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return name;
    }
}

std::string system_version()
{
    // GetVersionEx answers with whatever version the program's manifest knows.
    OSVERSIONINFOW version{.dwOSVersionInfoSize = sizeof(version)};
    if (const auto query = system_function<LONG WINAPI(OSVERSIONINFOW*)>(L"ntdll.dll", "RtlGetVersion"))
        query(&version);
    return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
           std::to_string(version.dwBuildNumber);
}

} // namespace

const PlatformInfo& get_platform_info()
{
    static const PlatformInfo info{"windows", native_architecture(), system_version()};
    return info;
}

void prepare_process()
{
    std::setlocale(LC_CTYPE, ".UTF8");
    SetConsoleOutputCP(CP_UTF8);
}

std::optional<std::string> environment_variable(const std::string& name)
{
    const wchar_t* value = _wgetenv(widen(name).c_str());
    return value ? std::optional(narrow(value)) : std::nullopt;
}

std::filesystem::path home_directory()
{
    if (const auto profile = environment_variable("USERPROFILE"))
        return widen(*profile);
    return widen(environment_variable("HOMEDRIVE").value_or("") + environment_variable("HOMEPATH").value_or(""));
}

std::filesystem::path executable_path()
{
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

void name_this_thread(const std::string& name)
{
    if (const auto describe = system_function<HRESULT WINAPI(HANDLE, PCWSTR)>(L"kernel32.dll", "SetThreadDescription"))
        describe(GetCurrentThread(), widen(name).c_str());
}

std::FILE* open_for_reading(const std::filesystem::path& path)
{
    return _wfopen(path.c_str(), L"rbN");
}

// A file takes its folder's access list, and the per-user data folder is already closed to other users.
std::FILE* open_for_writing(const std::filesystem::path& path, bool /*owner_only*/, bool new_file)
{
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (new_file ? _O_EXCL : _O_TRUNC);
    int file = -1;
    if (_wsopen_s(&file, path.c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE) != 0)
        return nullptr;
    std::FILE* stream = _wfdopen(file, L"wb");
    if (!stream)
        _close(file);
    return stream;
}

// Only the read-only attribute is looked at: the access list would take a check of its own, and where it forbids
// writing, a launcher is refused rather than let through.
bool can_write_in(const std::filesystem::path& folder)
{
    return _waccess(folder.c_str(), 2) == 0;
}

std::optional<FileIdentity> file_identity(const std::filesystem::path& path)
{
    // Backup semantics open a folder too, and the reparse point is the link itself. Nothing is read or written, so
    // the handle takes no access, and shares everything.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information);
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return FileIdentity{.volume = information.dwVolumeSerialNumber,
                        .file = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow,
                        .born = (std::uint64_t{information.ftCreationTime.dwHighDateTime} << 32) |
                                information.ftCreationTime.dwLowDateTime};
}

// A file cannot be made without a name here.
std::FILE* create_known_file(const std::filesystem::path& path, bool owner_only,
                             const std::function<void(const FileIdentity&)>& made)
{
    std::FILE* stream = open_for_writing(path, owner_only, true);
    if (stream) {
        if (const auto known = file_identity(path))
            made(*known);
    }
    return stream;
}

bool sync_to_disk(std::FILE* stream)
{
    return _commit(_fileno(stream)) == 0;
}

// The launcher's own account of the room is what holds a write's room here.
BlockReservation reserve_blocks(std::FILE* /*stream*/, std::uint64_t /*offset*/, std::uint64_t /*length*/)
{
    return BlockReservation::Unsupported;
}

bool give_back_unwritten_blocks(std::FILE* /*stream*/)
{
    return true;
}

std::optional<FileLock> FileLock::try_lock(const std::filesystem::path& path, Options options)
{
    const auto failure = [&](DWORD reason, const std::string& what, const std::string& why = {}) {
        return std::system_error(static_cast<int>(reason), std::system_category(),
                                 "Unable to " + what + " " + narrow(path.native()) + why);
    };
    // A handle that is not inheritable, which is what no security attributes give. A link is opened as itself, since
    // whatever it points to lies outside what the lock means.
    const auto open = [&](DWORD access, DWORD disposition) {
        return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    };
    HANDLE file = open(GENERIC_READ | GENERIC_WRITE, options.create ? OPEN_ALWAYS : OPEN_EXISTING);
    if (const auto refused = GetLastError(); file == INVALID_HANDLE_VALUE && refused == ERROR_ACCESS_DENIED) {
        file = open(GENERIC_READ, OPEN_EXISTING);
        SetLastError(refused);
    }
    if (file == INVALID_HANDLE_VALUE)
        throw failure(GetLastError(), "open");
    FileLock lock(reinterpret_cast<std::intptr_t>(file));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information))
        throw failure(GetLastError(), "look at");
    if (GetFileType(file) != FILE_TYPE_DISK ||
        (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        throw failure(ERROR_INVALID_FUNCTION, "lock", ", which is not a regular file");
    if (information.nNumberOfLinks > 1)
        throw failure(ERROR_INVALID_FUNCTION, "lock", ", which has other names too");
    OVERLAPPED start{};
    if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start))
        return lock;
    const auto reason = GetLastError();
    if (reason == ERROR_LOCK_VIOLATION)
        return std::nullopt;
    throw failure(reason, "lock");
}

// A folder's handle takes no byte-range lock, and a share mode that kept others out would keep out Explorer as well.
std::optional<FileLock> FileLock::try_lock_folder(const std::filesystem::path& folder)
{
    throw std::system_error(ERROR_NOT_SUPPORTED, std::system_category(),
                            "Unable to lock the folder " + narrow(folder.native()) + " itself");
}

FileLock::~FileLock()
{
    if (handle_ != NONE)
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// Other launchers on a disk then take turns by the checks of their reservations alone.
bool NamedLock::supported()
{
    return false;
}

std::optional<NamedLock> NamedLock::try_lock(const std::string& /*name*/)
{
    return std::nullopt;
}

NamedLock::~NamedLock() = default;

} // namespace brackwood
