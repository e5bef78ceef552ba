// statuspic: draws the status picture of devstat64 for a status, as a
// monitor draws it, and writes it as a PNG.
//
//   statuspic [--root DIR] [--module FILE] [--kind N] [--option N]...
//             [--no-tray4] [--no-response] [-o FILE.png] [CODE...]
//   statuspic [--root DIR] [--module FILE] [--kind N] --all DIR
//
// The library is loaded by name from the machine root's system folder
// (--module FILE copies a built devstat64.dll there first). The status
// record holds the codes, the options, tray 4 (unless --no-tray4) and the
// no-response byte; it serves as both the common and the kind's record.
// --all writes one picture per layer-table row, with and without tray 4 and
// the interposer, and contact.png with all of them at half size.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "compose.h"
#include "devstat.h"
#include "status_tables.h"
#include "surface_png_writer.h"
#include "zwin/gdi/user.h"
#include "zwin/kernel.h"
#include "zwin/loader.h"
#include "zwin/machine.h"

namespace {

// Filled by main's parser. A non-empty allDir selects DrawAll instead of a single picture, and
// kind defaults to 1.
struct Options {
  std::string root, module, output = "status.png", allDir;
  DWORD kind = 1;
  std::vector<LONG> codes;
  std::vector<WORD> options;
  bool tray4 = true;
  bool noResponse = false;
};

// The module and its three picture exports. main checks that every export was found before any is
// called.
struct Library {
  HMODULE module = nullptr;
  VokCreateBitmapInfoProc create = nullptr;
  VokDisposeBitmapInfoProc dispose = nullptr;
  VokLoadBitmapProc load = nullptr;
};

const char kUsage[] =
    "usage: statuspic [--root DIR] [--module FILE] [--kind N] [--option N]... [--no-tray4]\n"
    "                 [--no-response] [-o FILE.png] [CODE...]\n"
    "       statuspic [--root DIR] [--module FILE] [--kind N] --all DIR\n";

// Returns 2 so that a bad command line exits differently from a drawing failure, which exits with
// 1.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// strtoll with base 0 takes decimal, 0x hex and leading-0 octal. Empty text, trailing characters
// (such as "0x1g") and values outside [low, high] are rejected. An overflowing input clamps to
// LLONG_MAX, which is above every high used here.
bool Number(const char* text, long long low, long long high, long long* value) {
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 0);
  if (!*text || *end || v < low || v > high) return false;
  *value = v;
  return true;
}

// Adds a zero-filled item at the tail of the chain, so items keep the order they were added in.
// The item's size and key are set, and the count rises only when the allocation succeeds.
template <typename Item>
Item* Append(Item** head, uint32_t* count, WORD key) {
  auto* item = static_cast<Item*>(GlobalAlloc(GPTR, sizeof(Item)));
  if (!item) return nullptr;
  item->size = sizeof(Item);
  item->key = key;
  Item** at = head;
  while (*at) at = &(*at)->next;
  *at = item;
  ++*count;
  return item;
}

template <typename Item>
void FreeChain(Item* item) {
  // next is read before the item is freed.
  while (item) {
    Item* next = item->next;
    GlobalFree(item);
    item = next;
  }
}

struct Status {
  PrnInfoEx* record = nullptr;
  QueryInfo* root = nullptr;
  // The destructor frees only the root's direct children and then the root, which is the depth
  // BuildStatus builds. It then frees the record's three chains and the record itself. A
  // BuildStatus that fails partway is therefore still cleaned up here.
  ~Status() {
    for (QueryInfo* node = root ? root->firstChild : nullptr; node;) {
      QueryInfo* next = node->nextSibling;
      GlobalFree(node);
      node = next;
    }
    if (root) GlobalFree(root);
    if (record) {
      FreeChain(record->pEngineStatus);
      FreeChain(record->pDeviceInfo);
      FreeChain(record->pTrayInfo);
      GlobalFree(record);
    }
  }
};

QueryInfo* Node(QueryInfo* parent, LONG type, const void* data, DWORD size) {
  // The header and payload share one allocation, with the payload reached through QUERY_INFO_DATA.
  auto* node = static_cast<QueryInfo*>(GlobalAlloc(GPTR, sizeof(QueryInfo) + size));
  if (!node) return nullptr;
  node->type = type;
  node->dataSize = size;
  if (size) std::memcpy(QUERY_INFO_DATA(node), data, size);
  if (parent) {
    node->parent = parent;
    (parent->lastChild ? parent->lastChild->nextSibling : parent->firstChild) = node;
    parent->lastChild = node;
  }
  return node;
}

// The record and its status tree; kind 0x8000's node type is the root's
// data size (8 here).
bool BuildStatus(const Options& o, Status* s) {
  s->record = static_cast<PrnInfoEx*>(GlobalAlloc(GPTR, PRNINFOEX_MIN_SIZE));
  if (!s->record) return false;
  s->record->size = PRNINFOEX_MIN_SIZE;
  for (LONG code : o.codes) {
    // The key is the code's low 16 bits: code 0x00012345 gets key 0x2345, and the full code is
    // kept in item->code.
    auto* item = Append(&s->record->pEngineStatus, &s->record->engineStatusCount,
                        static_cast<WORD>(static_cast<DWORD>(code) & 0xFFFF));
    if (!item) return false;
    item->code = code;
  }
  for (WORD option : o.options) {
    if (!Append(&s->record->pDeviceInfo, &s->record->deviceInfoCount, option)) return false;
  }
  // Tray 4 is entered as a tray item with key 6.
  if (o.tray4 && !Append(&s->record->pTrayInfo, &s->record->trayInfoCount, WORD{6})) return false;
  s->record->noResponse = o.noResponse ? 1 : 0;
  // Only the low 16 bits of kind are compared, so 0x00018000 also counts as peripheral if the
  // constant is 0x8000.
  bool peripheral = (o.kind & 0xFFFF) == DEVSTAT_KIND_PERIPHERAL;
  const BYTE rootData[8] = {};
  s->root = Node(nullptr, QUERY_NODE_STATUS_ROOT, rootData, peripheral ? 8 : 0);
  // Both child nodes copy the 8 bytes of the record pointer, so the common node and the kind's
  // node refer to the same record.
  return s->root && Node(s->root, STATUS_NODE_COMMON, &s->record, 8) &&
         Node(s->root, peripheral ? 8 : STATUS_NODE_ENGINE, &s->record, 8);
}

// The picture of one status on a new canvas, or null with a message.
HBITMAP Draw(const Library& lib, const Options& o, bool listLayers) {
  Status status;
  if (!BuildStatus(o, &status)) {
    std::fprintf(stderr, "statuspic: out of memory\n");
    return nullptr;
  }
  // The library reads the tree during this call. lib.dispose runs before status goes out of scope
  // and frees the tree.
  BitmapInfo* info = lib.create(o.kind, status.root, DEVSTAT_VERSION_STATUS);
  if (!info) {
    std::fprintf(stderr, "statuspic: VokCreateBitmapInfo failed with error %lu\n",
                 static_cast<unsigned long>(GetLastError()));
    return nullptr;
  }
  // Prints one line per layer of the first entry: name, x, y, raster operation and key.
  if (listLayers) {
    const BitmapInfoEntry& e = info->entries[0];
    for (DWORD i = 0; i < e.layerCount; ++i) {
      const StatusLayer& l = e.layers[i];
      std::printf("%-14s %4d %4d 0x%08X key %u\n", l.name, l.x, l.y, l.rop, l.key);
    }
  }
  HBITMAP canvas = statuspic::NewCanvas();
  std::string error;
  // DrawLayers runs only when a canvas exists. Otherwise the message below is "no canvas".
  bool ok = canvas && statuspic::DrawLayers(lib.load, info, canvas, &error);
  lib.dispose(info);
  if (!ok) {
    std::fprintf(stderr, "statuspic: %s\n", canvas ? error.c_str() : "no canvas");
    if (canvas) EngDeleteSurface(reinterpret_cast<HSURF>(canvas));
    return nullptr;
  }
  // The caller owns the canvas and deletes it with EngDeleteSurface.
  return canvas;
}

bool WritePng(HBITMAP bitmap, const std::string& path) {
  SURFOBJ* surface = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
  bool ok = surface && zelm_png::WriteSurfacePng(surface, path);
  if (surface) EngUnlockSurface(surface);
  if (!ok) std::fprintf(stderr, "statuspic: cannot write %s\n", path.c_str());
  return ok;
}

// Puts the picture at half size into the sheet at (x, y).
void Thumbnail(HBITMAP picture, SURFOBJ* sheet, LONG x, LONG y) {
  SURFOBJ* from = EngLockSurface(reinterpret_cast<HSURF>(picture));
  if (!from) return;
  for (LONG j = 0; j < from->sizlBitmap.cy / 2; ++j) {
    for (LONG i = 0; i < from->sizlBitmap.cx / 2; ++i) {
      unsigned sum[3] = {};
      for (LONG dy = 0; dy < 2; ++dy) {
        auto* row = reinterpret_cast<const ULONG*>(static_cast<const BYTE*>(from->pvScan0) + from->lDelta * (2 * j + dy));
        for (LONG dx = 0; dx < 2; ++dx) {
          ULONG p = row[2 * i + dx];
          for (int c = 0; c < 3; ++c) sum[c] += (p >> (8 * c)) & 0xFF;
        }
      }
      auto* out = reinterpret_cast<ULONG*>(static_cast<BYTE*>(sheet->pvScan0) + sheet->lDelta * (y + j));
      out[x + i] = (sum[0] / 4) | (sum[1] / 4) << 8 | (sum[2] / 4) << 16;
    }
  }
  EngUnlockSurface(from);
}

int DrawAll(const Library& lib, const Options& base) {
  struct Shot {
    Options o;
    std::string name;
  };
  std::vector<Shot> shots;
  // Every shot is listed first, so the contact sheet can be sized before any drawing.
  for (const devstat::LayerTable& table : devstat::kLayerTables) {
    for (const devstat::LayerRow& row : table.rows) {
      std::string pattern = row.pattern;
      Options o = base;
      o.codes.clear();
      o.options.clear();
      if (pattern != devstat::kDefaultLayerRow) {
        std::string digits = pattern;
        // Lowercase letters in a pattern become '0' before parsing, so "12ab" becomes code 1200.
        for (char& c : digits) c = (c >= 'a' && c <= 'z') ? '0' : c;
        o.codes.push_back(static_cast<LONG>(std::strtoul(digits.c_str(), nullptr, 10)));
      }
      if (table.option != devstat::kBaseLayerTable) o.options.push_back(static_cast<WORD>(table.option));
      // For example, table option 7 with pattern "12ab" gives stem "7_12ab", and the base table
      // with the default row gives "base_default".
      std::string stem = (table.option == devstat::kBaseLayerTable ? std::string("base") : std::to_string(table.option)) +
                         "_" + (pattern == devstat::kDefaultLayerRow ? std::string("default") : pattern);
      for (bool tray4 : {true, false}) {
        for (bool interposer : {false, true}) {
          Shot s{o, stem + (tray4 ? "_tray4" : "_notray4") + (interposer ? "_interposer" : "")};
          s.o.tray4 = tray4;
          // The interposer is option 41, so table 41 already has it and its interposer variant is
          // skipped. Each row therefore yields four shots, or two for table 41.
          if (interposer && table.option != 41) s.o.options.push_back(41);
          if (interposer && table.option == 41) continue;
          shots.push_back(s);
        }
      }
    }
  }
  // Each cell is 132 by 100, which is half the 256 by 192 canvas plus a 2-pixel margin on each
  // side.
  const LONG columns = 16, cellW = statuspic::kCanvasWidth / 2 + 4, cellH = statuspic::kCanvasHeight / 2 + 4;
  // Rounds up: 33 shots need (33 + 15) / 16 = 3 rows.
  const LONG rows = (static_cast<LONG>(shots.size()) + columns - 1) / columns;
  HBITMAP sheet = statuspic::NewCanvas(columns * cellW, rows * cellH);
  SURFOBJ* sheetSurface = sheet ? EngLockSurface(reinterpret_cast<HSURF>(sheet)) : nullptr;
  if (!sheetSurface) return 1;
  int failures = 0;
  for (size_t k = 0; k < shots.size(); ++k) {
    HBITMAP picture = Draw(lib, shots[k].o, false);
    // A failed shot leaves its cell white and adds to the failure count.
    if (!picture || !WritePng(picture, base.allDir + "/" + shots[k].name + ".png")) {
      ++failures;
    } else {
      Thumbnail(picture, sheetSurface, static_cast<LONG>(k % columns) * cellW + 2,
                static_cast<LONG>(k / columns) * cellH + 2);
    }
    if (picture) EngDeleteSurface(reinterpret_cast<HSURF>(picture));
  }
  // The sheet is unlocked before WritePng, which locks it again.
  EngUnlockSurface(sheetSurface);
  if (!WritePng(sheet, base.allDir + "/contact.png")) ++failures;
  EngDeleteSurface(reinterpret_cast<HSURF>(sheet));
  std::printf("%zu pictures and contact.png in %s\n", shots.size(), base.allDir.c_str());
  // Returns 1 when any picture or the contact sheet failed.
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Options that take a value match only when a value follows them. Otherwise they fall through
    // to the error branch.
    bool more = i + 1 < argc;
    long long v;
    if (a == "--root" && more) {
      o.root = argv[++i];
    } else if (a == "--module" && more) {
      o.module = argv[++i];
    } else if (a == "--kind" && more && Number(argv[++i], 0, 0xFFFFFFFFll, &v)) {
      o.kind = static_cast<DWORD>(v);
    } else if (a == "--option" && more && Number(argv[++i], 0, 0xFFFF, &v)) {
      o.options.push_back(static_cast<WORD>(v));
    } else if (a == "--no-tray4") {
      o.tray4 = false;
    } else if (a == "--no-response") {
      o.noResponse = true;
    } else if (a == "-o" && more) {
      o.output = argv[++i];
    } else if (a == "--all" && more) {
      o.allDir = argv[++i];
    } else if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a[0] != '-' && Number(argv[i], -0x80000000ll, 0xFFFFFFFFll, &v)) {
      o.codes.push_back(static_cast<LONG>(static_cast<DWORD>(v)));
    } else {
      std::fprintf(stderr, "statuspic: cannot read the argument '%s'\n", argv[i]);
      return Usage();
    }
  }
  // The root is set before GetSystemDirectoryW, so the system folder and the install target below
  // lie under it.
  if (!o.root.empty()) zwin::SetMachineRoot(o.root);
  WCHAR system[MAX_PATH];
  UINT n = GetSystemDirectoryW(system, MAX_PATH);
  std::u16string target = std::u16string(system, n) + u"\\devstat64.dll";
  // The built module is copied before LoadLibraryW, so the copy is the one that gets loaded.
  if (!o.module.empty() && !zwin::test::InstallModule(o.module, target.c_str())) {
    std::fprintf(stderr, "statuspic: cannot copy %s into the machine root\n", o.module.c_str());
    return 1;
  }
  Library lib;
  lib.module = LoadLibraryW(u"devstat64.dll");
  if (!lib.module) {
    std::fprintf(stderr,
                 "statuspic: cannot load devstat64.dll from the machine's system folder (error %lu); "
                 "--module FILE installs a built one\n",
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  // FARPROC is cast through a plain function pointer type before reaching the export's real type.
  lib.create = reinterpret_cast<VokCreateBitmapInfoProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(lib.module, "VokCreateBitmapInfo")));
  lib.dispose = reinterpret_cast<VokDisposeBitmapInfoProc>(
      reinterpret_cast<void (*)()>(GetProcAddress(lib.module, "VokDisposeBitmapInfo")));
  lib.load = reinterpret_cast<VokLoadBitmapProc>(reinterpret_cast<void (*)()>(GetProcAddress(lib.module, "VokLoadBitmap")));
  // Starts at 1, so missing exports or a failed single picture both exit with 1.
  int rc = 1;
  if (!lib.create || !lib.dispose || !lib.load) {
    std::fprintf(stderr, "statuspic: devstat64.dll lacks the picture exports\n");
  } else if (!o.allDir.empty()) {
    rc = DrawAll(lib, o);
  } else if (HBITMAP picture = Draw(lib, o, true)) {
    rc = WritePng(picture, o.output) ? 0 : 1;
    EngDeleteSurface(reinterpret_cast<HSURF>(picture));
  }
  // The library is freed only after all drawing, because the three procedures live in it.
  FreeLibrary(lib.module);
  return rc;
}
