/* Plays a virus scanner, a sync client or another run of stock-trim: holds a file
 * open, sharing it for reading only, so that Windows refuses to replace or delete it
 * meanwhile.
 *
 * Usage: holdOpen [-exclusive | -writer] PATH MILLISECONDS [PATTERN]
 * Opens PATH and writes "held" on standard output; with -exclusive it shares the
 * file with no one, so that no other program may even read it; with -writer it opens
 * it as stock-trim holds its temporary file while it writes (for writing and
 * deleting, shared with no one). With PATTERN (a wildcard name such as
 * C:\folder\file.tmp-*), it first waits until a file matching it exists.
 * Then it keeps PATH open for MILLISECONDS, closes it and writes "released".
 * Exits 1 if PATH cannot be opened, or if no file matches PATTERN within 60 s. */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>
#include <windows.h>

static int exists(const wchar_t* pattern) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    FindClose(search);
    return 1;
}

int wmain(int argc, wchar_t** argv) {
    const int exclusive = argc > 1 && wcscmp(argv[1], L"-exclusive") == 0;
    const int writer = argc > 1 && wcscmp(argv[1], L"-writer") == 0;
    argc -= exclusive || writer;
    argv += exclusive || writer;
    if (argc < 3) {
        fprintf(stderr, "usage: holdOpen [-exclusive | -writer] PATH MILLISECONDS [PATTERN]\n");
        return 2;
    }
    const DWORD access = writer ? GENERIC_WRITE | DELETE : GENERIC_READ;
    const DWORD share = exclusive || writer ? 0 : FILE_SHARE_READ;
    HANDLE file = CreateFileW(argv[1], access, share, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open %ls: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    const DWORD start = GetTickCount();
    while (argc > 3 && !exists(argv[3])) {
        if (GetTickCount() - start > 60000) {
            printf("no file\n");
            return 1;
        }
        Sleep(5);
    }
    Sleep((DWORD)wcstoul(argv[2], NULL, 10));
    CloseHandle(file);
    printf("released\n");
    fflush(stdout);
    return 0;
}
