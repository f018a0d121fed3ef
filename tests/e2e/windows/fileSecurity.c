/* Reads and sets the owner, group and access rules (DACL) of a file, as Windows
 * reports them.
 *
 * Usage: fileSecurity show PATH      writes the security descriptor in SDDL
 *        fileSecurity private PATH   lets the file's owner alone in, with the
 *                                    folder's rules no longer inherited
 * Exits 1 on failure. */
#include <aclapi.h>
#include <sddl.h>
#include <stdio.h>
#include <windows.h>

static const SECURITY_INFORMATION everything =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

static int show(const wchar_t* path) {
    PSECURITY_DESCRIPTOR descriptor = NULL;
    LPWSTR text = NULL;
    DWORD error = GetNamedSecurityInfoW(path, SE_FILE_OBJECT, everything, NULL, NULL, NULL, NULL,
                                        &descriptor);
    if (error != ERROR_SUCCESS || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
                                      descriptor, SDDL_REVISION_1, everything, &text, NULL)) {
        fprintf(stderr, "cannot read the security of %ls\n", path);
        return 1;
    }
    printf("%ls\n", text);
    return 0;
}

static int makePrivate(const wchar_t* path) {
    PSECURITY_DESCRIPTOR old = NULL;
    PSID owner = NULL;
    if (GetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, NULL, NULL,
                              NULL, &old) != ERROR_SUCCESS) {
        fprintf(stderr, "cannot read the owner of %ls\n", path);
        return 1;
    }
    char rules[256];
    PACL dacl = (PACL)rules;
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeAcl(dacl, sizeof rules, ACL_REVISION) ||
        !AddAccessAllowedAce(dacl, ACL_REVISION, FILE_ALL_ACCESS, owner) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) ||
        !SetFileSecurityW(path, DACL_SECURITY_INFORMATION, &descriptor)) {
        fprintf(stderr, "cannot set the access rules of %ls: error %lu\n", path, GetLastError());
        return 1;
    }
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && wcscmp(argv[1], L"show") == 0) {
        return show(argv[2]);
    }
    if (argc == 3 && wcscmp(argv[1], L"private") == 0) {
        return makePrivate(argv[2]);
    }
    fprintf(stderr, "usage: fileSecurity show|private PATH\n");
    return 2;
}
