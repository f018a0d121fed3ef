/* Plays a virus scanner that opens every new file as soon as it can: waits for a file
 * matching a pattern, then tries again and again to open it (GENERIC_READ,
 * FILE_SHARE_READ, as scanners and indexers do) until it can or the file is gone.
 * Once open, it holds the file for a while, which keeps other programs from
 * renaming or deleting it.
 *
 * Usage: scanTemporary PATTERN MILLISECONDS
 * PATTERN is a wildcard name such as C:\folder\file.tmp-*. Writes "watching" at the
 * start. Then writes "opened" and, MILLISECONDS later, "released"; or "gone" if the
 * file disappeared before it could be opened, with the number of refused opens and
 * the error of the first. Exits 1 if no file appears within 60 s, or if the file is
 * neither opened nor gone 60 s after it appeared. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

/* The full name of the first file matching `pattern`, in `name`; 0 if there is none. */
static int findMatch(const wchar_t* pattern, wchar_t* name, size_t size) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    FindClose(search);
    const wchar_t* slash = wcsrchr(pattern, L'\\');
    size_t folder = slash ? (size_t)(slash - pattern + 1) : 0;
    _snwprintf(name, size, L"%.*ls%ls", (int)folder, pattern, found.cFileName);
    name[size - 1] = 0;
    return 1;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: scanTemporary PATTERN MILLISECONDS\n");
        return 2;
    }
    printf("watching\n");
    fflush(stdout);
    wchar_t name[MAX_PATH * 2];
    const DWORD start = GetTickCount();
    while (!findMatch(argv[1], name, sizeof name / sizeof name[0])) {
        if (GetTickCount() - start > 60000) {
            printf("no file\n");
            return 1;
        }
        Sleep(1);
    }
    unsigned long refused = 0;
    DWORD first = 0;
    const DWORD appeared = GetTickCount();
    for (;;) {
        if (GetTickCount() - appeared > 60000) {
            printf("still there, refused %lu times\n", refused);
            return 1;
        }
        HANDLE file =
            CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            printf("opened\n");
            fflush(stdout);
            Sleep((DWORD)wcstoul(argv[2], NULL, 10));
            CloseHandle(file);
            printf("released\n");
            return 0;
        }
        if (refused++ == 0) {
            first = GetLastError();
        }
        if (GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES &&
            GetLastError() == ERROR_FILE_NOT_FOUND) {
            printf("gone, refused %lu times, first error %lu\n", refused, first);
            return 0;
        }
    }
}
