/* A Windows client of our resource DLLs, run under Wine by check_dll_with_wine.sh.
 *
 * Loads the DLL as a data file, walks its RT_GROUP_CURSOR and RT_GROUP_ICON resources and
 * makes each group's cursor or icon the way a Windows program would. Prints one line per
 * group, in enumeration order:
 *     cursor|icon GROUP-ID WIDTHxHEIGHT hotspot X,Y
 * or, when a step fails,
 *     cursor|icon GROUP-ID error STEP CODE
 * An enumeration that fails for any reason but "no such type" prints
 *     enumerate cursor|icon error CODE
 *
 * Usage: dll_groups_client.exe FILE.dll   (exit 0 when the file loads, 2 otherwise)
 */
#include <stdio.h>
#include <windows.h>

struct GroupKind {
  const char* name;
  BOOL isIcon;
  LPCSTR groupType;
  LPCSTR imageType;
};

static void PrintError(const struct GroupKind* kind, ULONG_PTR id, const char* step) {
  printf("%s %lu error %s %lu\n", kind->name, (unsigned long)id, step, (unsigned long)GetLastError());
}

/* Width and height of the image an icon handle draws: the colour bitmap's, or, for a
 * monochrome icon, half of the mask bitmap, which holds the AND and XOR masks stacked. */
static BOOL IconSize(const ICONINFO* info, LONG* width, LONG* height) {
  BITMAP bitmap;
  HBITMAP source = info->hbmColor ? info->hbmColor : info->hbmMask;
  if (!source || !GetObjectA(source, sizeof bitmap, &bitmap)) return FALSE;
  *width = bitmap.bmWidth;
  *height = info->hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
  return TRUE;
}

static void ShowGroup(HMODULE module, const struct GroupKind* kind, LPSTR name) {
  ULONG_PTR id = (ULONG_PTR)name;
  HRSRC groupInfo = FindResourceA(module, name, kind->groupType);
  HGLOBAL groupData = groupInfo ? LoadResource(module, groupInfo) : NULL;
  PBYTE directory = groupData ? (PBYTE)LockResource(groupData) : NULL;
  if (!directory) {
    PrintError(kind, id, "group");
    return;
  }
  int imageId = LookupIconIdFromDirectoryEx(directory, kind->isIcon, 0, 0, LR_DEFAULTCOLOR);
  if (imageId == 0) {
    PrintError(kind, id, "lookup");
    return;
  }
  HRSRC imageInfo = FindResourceA(module, MAKEINTRESOURCEA(imageId), kind->imageType);
  HGLOBAL imageData = imageInfo ? LoadResource(module, imageInfo) : NULL;
  PBYTE bits = imageData ? (PBYTE)LockResource(imageData) : NULL;
  DWORD size = imageInfo ? SizeofResource(module, imageInfo) : 0;
  if (!bits || size == 0) {
    PrintError(kind, id, "image");
    return;
  }
  HICON handle = CreateIconFromResourceEx(bits, size, kind->isIcon, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
  if (!handle) {
    PrintError(kind, id, "create");
    return;
  }
  ICONINFO info;
  LONG width = 0, height = 0;
  if (!GetIconInfo(handle, &info)) {
    PrintError(kind, id, "info");
  } else {
    if (IconSize(&info, &width, &height)) {
      printf("%s %lu %ldx%ld hotspot %lu,%lu\n", kind->name, (unsigned long)id, width, height,
             (unsigned long)info.xHotspot, (unsigned long)info.yHotspot);
    } else {
      PrintError(kind, id, "bitmap");
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  if (kind->isIcon) {
    DestroyIcon(handle);
  } else {
    DestroyCursor((HCURSOR)handle);
  }
}

static BOOL CALLBACK OnGroup(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
  (void)type;
  ShowGroup(module, (const struct GroupKind*)param, name);
  return TRUE;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: dll_groups_client FILE.dll\n");
    return 2;
  }
  HMODULE module = LoadLibraryExA(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    printf("load error %lu\n", (unsigned long)GetLastError());
    return 2;
  }
  static const struct GroupKind kinds[] = {
      {"cursor", FALSE, (LPCSTR)RT_GROUP_CURSOR, (LPCSTR)RT_CURSOR},
      {"icon", TRUE, (LPCSTR)RT_GROUP_ICON, (LPCSTR)RT_ICON},
  };
  for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; ++k) {
    if (!EnumResourceNamesA(module, kinds[k].groupType, OnGroup, (LONG_PTR)&kinds[k]) &&
        GetLastError() != ERROR_RESOURCE_TYPE_NOT_FOUND) {
      printf("enumerate %s error %lu\n", kinds[k].name, (unsigned long)GetLastError());
    }
  }
  fflush(stdout);
  FreeLibrary(module);
  return 0;
}
