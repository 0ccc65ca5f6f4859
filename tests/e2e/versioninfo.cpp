// versioninfo PROGRAM: what Windows itself reads of a program's version information and icon,
// as Explorer shows them: FileDescription, ProductName, CompanyName and FileVersion, one a
// line in UTF-8, then "icon" where it has an icon group. A Windows program, for the Windows
// viewer's tests under wine.

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string utf8Of(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: versioninfo PROGRAM\n", stderr);
        return 2;
    }
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(argv[1], &unused);
    std::vector<char> info(size);
    if (size == 0 || GetFileVersionInfoW(argv[1], 0, size, info.data()) == 0) {
        std::fputs("versioninfo: no version information\n", stderr);
        return 1;
    }
    for (const wchar_t* key :
         {L"FileDescription", L"ProductName", L"CompanyName", L"FileVersion"}) {
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        wchar_t* value = nullptr;
        UINT length = 0;
        const bool found = VerQueryValueW(info.data(), path.c_str(),
                                          reinterpret_cast<void**>(&value), &length) != 0;
        std::printf("%s=%s\n", utf8Of(key).c_str(), found ? utf8Of(value).c_str() : "(none)");
    }
    const HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // 14: RT_GROUP_ICON, the icons of one picture in their sizes.
    if (module != nullptr &&
        FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)) != nullptr)
        std::puts("icon");
    if (module != nullptr) FreeLibrary(module);
    return 0;
}
