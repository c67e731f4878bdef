/* Reads a DLL's version resource as Explorer and Windows Installer do, with
 * GetFileVersionInfoW and VerQueryValueW, and compares it with the version
 * it is given:
 *   version_info.exe PATH_OF_THE_DLL MAJOR.MINOR.PATCH
 * Prints what it read; exits 0 when the numbers and the strings match. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

/* Mismatches are counted rather than ending the run, so one call prints every difference; wmain
   turns any count above zero into exit code 1. */
static int failures = 0;

/* Looks only in the 040904B0 string table, so a name stored under another table counts as missing.
   A NULL expected asks only that the string is there. The value found points into block, which
   must stay allocated until the last call. */
static void ExpectText(const void* block, const wchar_t* name, const wchar_t* expected)
{
    wchar_t query[128];
    wchar_t* value = NULL;
    UINT length = 0;
    swprintf(query, 128, L"\\StringFileInfo\\040904B0\\%ls", name);
    if (!VerQueryValueW(block, query, (void**)&value, &length) || length == 0) {
        printf("%ls: missing\n", name);
        ++failures;
        return;
    }
    printf("%ls: %ls\n", name, value);
    if (expected != NULL && wcscmp(value, expected) != 0) {
        printf("  expected: %ls\n", expected);
        ++failures;
    }
}

/* Each DWORD packs two 16-bit parts, the high word first: 1.2.3 is most 0x00010002 and least
   0x00030000. The fourth part has no place in the argument and must be 0. */
static void ExpectNumber(const char* name, DWORD most, DWORD least, const unsigned parts[3])
{
    unsigned found[4] = {HIWORD(most), LOWORD(most), HIWORD(least), LOWORD(least)};
    printf("%s: %u.%u.%u.%u\n", name, found[0], found[1], found[2], found[3]);
    if (found[0] != parts[0] || found[1] != parts[1] || found[2] != parts[2] || found[3] != 0) {
        printf("  expected: %u.%u.%u.0\n", parts[0], parts[1], parts[2]);
        ++failures;
    }
}

int wmain(int argc, wchar_t** argv)
{
    unsigned parts[3];
    DWORD size;
    void* block;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT fixed_length = 0;
    const wchar_t* name;
    const wchar_t* extension;
    DWORD file_type;
    /* Text after the third number passes this test: 1.2.3-rc1 gives 1, 2 and 3 here, while the
       string checks below compare the whole argument. */
    if (argc != 3 || swscanf(argv[2], L"%u.%u.%u", &parts[0], &parts[1], &parts[2]) != 3) {
        printf("usage: version_info PATH_OF_THE_DLL MAJOR.MINOR.PATCH\n");
        return 2;
    }
    /* The resource names the file it is in, of the type its extension says. */
    name = wcsrchr(argv[1], L'\\') != NULL ? wcsrchr(argv[1], L'\\') + 1 : argv[1];
    /* The second cut handles mixed separators: C:\out/bin/x.dll is first cut to out/bin/x.dll,
       then to x.dll. */
    if (wcsrchr(name, L'/') != NULL) name = wcsrchr(name, L'/') + 1;
    extension = wcsrchr(name, L'.');
    file_type = extension != NULL && _wcsicmp(extension, L".exe") == 0 ? VFT_APP : VFT_DLL;
    size = GetFileVersionInfoSizeW(argv[1], NULL);
    block = size ? malloc(size) : NULL;
    if (block == NULL || !GetFileVersionInfoW(argv[1], 0, size, block)) {
        printf("%ls: no version resource (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    /* The root query gives a pointer into block. The length is tested before the signature, so
       that no field is read from a structure that is too short. */
    if (!VerQueryValueW(block, L"\\", (void**)&fixed, &fixed_length) ||
        fixed_length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD) {
        printf("no fixed file information\n");
        return 1;
    }
    ExpectNumber("file version", fixed->dwFileVersionMS, fixed->dwFileVersionLS, parts);
    ExpectNumber("product version", fixed->dwProductVersionMS, fixed->dwProductVersionLS, parts);
    if (fixed->dwFileType != file_type) {
        printf("file type %lu, expected %lu\n", fixed->dwFileType, file_type);
        ++failures;
    }
    ExpectText(block, L"FileVersion", argv[2]);
    ExpectText(block, L"ProductVersion", argv[2]);
    ExpectText(block, L"ProductName", L"PreltaTrace");
    ExpectText(block, L"OriginalFilename", name);
    ExpectText(block, L"FileDescription", NULL);
    ExpectText(block, L"LegalCopyright", NULL);
    free(block);
    return failures == 0 ? 0 : 1;
}
