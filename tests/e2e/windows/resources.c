/* Shows the resources of an executable as Windows reads them.
 *
 * Usage: resources version EXE    the fixed file version and the strings of the
 *                                 version resource, one "name=value" line each
 *        resources manifest EXE   the application manifest, byte for byte
 * Exits 1 if the executable has no such resource. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

static const wchar_t* const names[] = {L"CompanyName",    L"FileDescription",  L"FileVersion",
                                       L"InternalName",   L"LegalCopyright",   L"OriginalFilename",
                                       L"ProductName",    L"ProductVersion"};

static int version(const wchar_t* exe) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(exe, &ignored);
    static char data[65536];
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    if (size == 0 || size > sizeof data || !GetFileVersionInfoW(exe, 0, size, data) ||
        !VerQueryValueW(data, L"\\", (void**)&fixed, &length)) {
        fprintf(stderr, "no version resource in %ls\n", exe);
        return 1;
    }
    printf("FixedFileVersion=%lu.%lu.%lu.%lu\n", fixed->dwFileVersionMS >> 16,
           fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
           fixed->dwFileVersionLS & 0xFFFF);
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        wchar_t query[100];
        wchar_t* value = NULL;
        swprintf(query, 100, L"\\StringFileInfo\\040904B0\\%ls", names[i]);
        if (VerQueryValueW(data, query, (void**)&value, &length) && length > 0) {
            printf("%ls=%ls\n", names[i], value);
        }
    }
    return 0;
}

static int manifest(const wchar_t* exe) {
    HMODULE module = LoadLibraryExW(exe, NULL, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = module ? FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : NULL;
    HGLOBAL loaded = found ? LoadResource(module, found) : NULL;
    if (loaded == NULL) {
        fprintf(stderr, "no manifest in %ls\n", exe);
        return 1;
    }
    _setmode(_fileno(stdout), _O_BINARY);
    fwrite(LockResource(loaded), 1, SizeofResource(module, found), stdout);
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && wcscmp(argv[1], L"version") == 0) {
        return version(argv[2]);
    }
    if (argc == 3 && wcscmp(argv[1], L"manifest") == 0) {
        return manifest(argv[2]);
    }
    fprintf(stderr, "usage: resources version|manifest EXE\n");
    return 2;
}
