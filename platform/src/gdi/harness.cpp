// The harness: GDI's calls to a graphics driver in GDI's order, on a driver
// loaded by name through the stand-in loader.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "gdi/harness_int.h"
#include "zwin/errors.h"
#include "zwin/gdi/engine.h"
#include "zwin/gdi/objcalls.h"
#include "zwin/gdi/objects.h"
#include "zwin/gdi/page_pictures.h"
#include "zwin/loader.h"
#include "zwin/spooler.h"
#include "zwin/ustring.h"

using namespace zwin::gdi;

namespace {

// Guards the handle map and the next handle value; the harness objects themselves are not covered
// by it.
std::mutex g_lock;
// Maps each handed-out device-context handle to its harness; built on first use and never freed.
std::unordered_map<HDC, Harness*>* g_dcs;
// Each harness takes the current value, and the value then grows by 4, so live handles are
// distinct.
uintptr_t g_nextDc = 0x00DC0000;

// Callers hold g_lock, since the map is created here on first use.
std::unordered_map<HDC, Harness*>& Dcs() {
  if (!g_dcs) g_dcs = new std::unordered_map<HDC, Harness*>();
  return *g_dcs;
}

// Records the call's name, the thread's last error at this moment and an optional message, and
// always returns false so callers can write return Failed(...). Anything that may change the last
// error must run after it, or the error must be saved and restored around it.
bool Failed(Harness* h, const char* call, const std::string& message = std::string()) {
  h->error.call = call;
  h->error.error = GetLastError();
  h->error.message = message;
  return false;
}

// A null table slot gives a null function pointer, which callers test before calling optional
// entries.
template <typename F>
F Fn(const Harness* h, ULONG index) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(h->table[index]));
}

// Null when the module does not export the name.
template <typename F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// A document or page call refused: GDI ends the job.
bool AbortJob(Harness* h, const char* call) {
  // The last error of the refused call is saved across DrvEndDoc and AbortPrinter and restored, so
  // the record names the real failure; documentOpen is cleared so a later end of document is
  // refused.
  DWORD error = GetLastError();
  if (h->documentOpen) {
    if (auto endDoc = Fn<PFN_DrvEndDoc>(h, INDEX_DrvEndDoc)) endDoc(h->so, ED_ABORTDOC);
    AbortPrinter(h->printer);
    h->documentOpen = false;
  }
  SetLastError(error);
  return Failed(h, call);
}

// The devmode for DrvEnablePDEV: the setup's, else the printer's default.
std::vector<BYTE> DefaultDevmode(Harness* h) {
  // The setup's devmode wins; otherwise the printer's level-2 information is sized with a first
  // call and read with a second.
  if (!h->setup.devmode.empty()) return h->setup.devmode;
  DWORD needed = 0;
  GetPrinterW(h->printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : sizeof(PRINTER_INFO_2W));
  // Any failure yields an empty devmode, which EnablePdev passes to the driver as null.
  if (!needed || !GetPrinterW(h->printer, 2, info.data(), needed, &needed)) return {};
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
  if (!pi->pDevMode) return {};
  const BYTE* dm = reinterpret_cast<const BYTE*>(pi->pDevMode);
  // The copy holds the public part and the driver's private extra bytes (dmSize + dmDriverExtra).
  return std::vector<BYTE>(dm, dm + pi->pDevMode->dmSize + pi->pDevMode->dmDriverExtra);
}

std::u16string DeviceName(const Harness* h) {
  // An empty device name falls back to the printer name.
  return h->setup.deviceName.empty() ? h->setup.printer : h->setup.deviceName;
}

// The handles of one device, kept apart from the harness so a new device can be built and checked
// in full before it replaces the current one.
struct Device {
  HDEV hdev = nullptr;
  DHPDEV dhpdev = nullptr;
  GDIINFO gdiinfo{};
  DEVINFO devinfo{};
  HSURF hsurf = nullptr;
  SURFOBJ* so = nullptr;
  SurfaceKind kind = SurfaceKind::None;
  FLONG hooks = 0;
};

// DrvEnablePDEV with a device mode, and GDI's device record told what the
// driver answered.
bool EnablePdev(Harness* h, std::vector<BYTE> devmode, Device* d) {
  d->hdev = CreateEngineDevice();
  if (!d->hdev) return Failed(h, "CreateEngineDevice");
  std::u16string name = DeviceName(h);
  std::vector<WCHAR> nameBuffer(name.begin(), name.end());
  nameBuffer.push_back(u'\0');
  auto enable = Fn<PFN_DrvEnablePDEV>(h, INDEX_DrvEnablePDEV);
  // The pattern slots are cleared so that any slot the driver does not fill stays null.
  for (HSURF& p : h->patterns) p = nullptr;
  d->dhpdev = enable(devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()), nullptr, HS_DDI_MAX,
                     h->patterns, sizeof(GDIINFO), reinterpret_cast<ULONG*>(&d->gdiinfo), sizeof(DEVINFO), &d->devinfo,
                     d->hdev, nameBuffer.data(), h->printer);
  // On refusal the engine device is deleted while the driver's last error is kept.
  if (!d->dhpdev) {
    DWORD error = GetLastError();
    DeleteEngineDevice(d->hdev);
    d->hdev = nullptr;
    SetLastError(error);
    return Failed(h, "DrvEnablePDEV");
  }
  // The engine device learns the driver's device handle, its DEVINFO and its dither callback, then
  // the whole function list.
  SetEngineDevice(d->hdev, d->dhpdev, &d->devinfo, Fn<PFN_DrvDitherColor>(h, INDEX_DrvDitherColor));
  SetDeviceDriver(d->hdev, h->functions.data(), static_cast<ULONG>(h->functions.size()));
  return true;
}

// DrvEnableSurface and GDI's look at the surface it got.
bool EnableSurface(Harness* h, Device* d) {
  // The surface must be an engine surface tied to this device; it is locked and classed as a
  // device surface, a plain bitmap or a banded bitmap.
  d->hsurf = Fn<PFN_DrvEnableSurface>(h, INDEX_DrvEnableSurface)(d->dhpdev);
  if (!d->hsurf) return Failed(h, "DrvEnableSurface");
  SurfaceState state;
  if (!GetSurfaceState(d->hsurf, &state)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return Failed(h, "DrvEnableSurface", "the surface is not an engine surface");
  }
  if (state.hdev != d->hdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Failed(h, "DrvEnableSurface", "the surface is not associated with GDI's device");
  }
  d->so = EngLockSurface(d->hsurf);
  if (!d->so) return Failed(h, "EngLockSurface");
  d->hooks = state.hooks;
  if (d->so->iType == STYPE_DEVICE)
    d->kind = SurfaceKind::Device;
  else if (d->so->iType == STYPE_BITMAP)
    d->kind = state.banding ? SurfaceKind::Banded : SurfaceKind::Bitmap;
  else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Failed(h, "DrvEnableSurface", "a surface of an unknown kind");
  }
  return true;
}

// Copies every field, including the GDIINFO, DEVINFO, kind and hooks.
void Adopt(Harness* h, const Device& d) {
  h->hdev = d.hdev;
  h->dhpdev = d.dhpdev;
  h->gdiinfo = d.gdiinfo;
  h->devinfo = d.devinfo;
  h->hsurf = d.hsurf;
  h->so = d.so;
  h->kind = d.kind;
  h->hooks = d.hooks;
}

// Only the handles are copied, because DisableDevice needs nothing more.
Device Current(const Harness* h) {
  Device d;
  d.hdev = h->hdev;
  d.dhpdev = h->dhpdev;
  d.hsurf = h->hsurf;
  d.so = h->so;
  return d;
}

// The surface and device disabled, GDI's records dropped.
void DisableDevice(Harness* h, Device* d) {
  // Teardown runs in reverse order of enabling, and each step runs only if its handle is set, so a
  // half-built device can be passed in; d is reset at the end.
  if (d->so) EngUnlockSurface(d->so);
  if (d->hsurf) Fn<PFN_DrvDisableSurface>(h, INDEX_DrvDisableSurface)(d->dhpdev);
  if (d->dhpdev) Fn<PFN_DrvDisablePDEV>(h, INDEX_DrvDisablePDEV)(d->dhpdev);
  if (d->hdev) {
    SetDeviceDriver(d->hdev, nullptr, 0);
    DeleteEngineDevice(d->hdev);
  }
  *d = Device();
}

// The play target for the harness surface: the band's origin and its rectangle on the page.
zwin_gdi::PlayTarget TargetOf(Harness* h, POINTL origin, const RECTL& band) {
  return zwin_gdi::PlayTarget{h->so,     h->hdev, true, h->hooks,  h->table,
                              h->dhpdev, origin,  band, &h->fonts, &h->glyphModes};
}

}  // namespace

namespace zwin_gdi {

// A page-sized bitmap in the surface's format, tied to the device, locked and erased white; on any
// failure the handle is deleted and set to null, and the result is null.
SURFOBJ* NewPageBitmap(Harness* h, HSURF* handle) {
  SIZEL size{static_cast<LONG>(h->gdiinfo.ulHorzRes), static_cast<LONG>(h->gdiinfo.ulVertRes)};
  *handle = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, h->so->iBitmapFormat, BMF_TOPDOWN, nullptr));
  if (!*handle) return nullptr;
  SURFOBJ* so = nullptr;
  if (EngAssociateSurface(*handle, h->hdev, 0)) so = EngLockSurface(*handle);
  if (!so) {
    EngDeleteSurface(*handle);
    *handle = nullptr;
    return nullptr;
  }
  RECTL all{0, 0, size.cx, size.cy};
  EngEraseSurface(so, &all, 0xFFFFFFFFu);  // white, as a driver starts its bands
  return so;
}

}  // namespace zwin_gdi

namespace zwin::gdi {

ZWIN_CXX Harness* CreateHarness(const HarnessSetup& setup) {
  // The harness is only registered here; the driver is loaded by HarnessLoad.
  auto* h = new Harness();
  h->setup = setup;
  std::lock_guard<std::mutex> lock(g_lock);
  h->hdc = reinterpret_cast<HDC>(g_nextDc);
  g_nextDc += 4;
  Dcs()[h->hdc] = h;
  return h;
}

ZWIN_CXX void DeleteHarness(Harness* h) {
  if (!h) return;
  // Teardown order: abort any open job, disable the device, unload the driver, close the printer,
  // then drop the handle. HarnessUnload's own HarnessDisable returns at once because the device is
  // already gone.
  if (h->documentOpen) AbortJob(h, "DeleteHarness");
  HarnessDisable(h);
  HarnessUnload(h);
  if (h->printer) ClosePrinter(h->printer);
  {
    std::lock_guard<std::mutex> lock(g_lock);
    Dcs().erase(h->hdc);
  }
  delete h;
}

// GDI tells the printer-interface library of the device context's life
// (DrvDocumentEvent) in its order; the answers are not looked at.
static void SendDocumentEvent(Harness* h, int event) {
  // Event codes are passed as numbers; nothing happens when no callback is set.
  if (h->documentEvent) h->documentEvent(h->printer, h->hdc, event, 0, nullptr, 0, nullptr);
}

ZWIN_CXX bool HarnessLoad(Harness* h) {
  h->error = HarnessError();
  // The printer stays open across unload and reload; only DeleteHarness closes it.
  if (!h->printer) {
    std::vector<WCHAR> name(h->setup.printer.begin(), h->setup.printer.end());
    name.push_back(u'\0');
    if (!OpenPrinterW(name.data(), &h->printer, nullptr)) return Failed(h, "OpenPrinterW");
  }
  std::u16string path = h->setup.driverModule;
  if (path.empty()) {
    DWORD needed = 0;
    GetPrinterDriverW(h->printer, nullptr, 2, nullptr, 0, &needed);
    // If the size query reports nothing, loading fails.
    std::vector<BYTE> info(needed ? needed : 1);
    if (!needed || !GetPrinterDriverW(h->printer, nullptr, 2, info.data(), needed, &needed))
      return Failed(h, "GetPrinterDriverW");
    path = reinterpret_cast<const DRIVER_INFO_2W*>(info.data())->pDriverPath;
  }
  h->module = LoadLibraryW(path.c_str());
  if (!h->module) return Failed(h, "LoadLibraryW", zwin::Utf16ToUtf8(path));
  auto enable = Export<PFN_DrvEnableDriver>(h->module, "DrvEnableDriver");
  if (!enable) return Failed(h, "DrvEnableDriver", "not exported");
  // A record one byte larger than asked, so a driver writing past the size
  // it was given does not reach beyond the record.
  struct {
    DRVENABLEDATA ded;
    BYTE spare[16];
  } data{};
  // driverEnabled is set as soon as DrvEnableDriver succeeds, so HarnessUnload calls
  // DrvDisableDriver even if the checks below fail.
  if (!enable(h->setup.engineVersion, h->setup.enableDataSize, &data.ded)) return Failed(h, "DrvEnableDriver");
  h->driverEnabled = true;
  const DRVENABLEDATA& ded = data.ded;
  if (!ded.pdrvfn || ded.c == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Failed(h, "DrvEnableDriver", "no function table");
  }
  h->driverVersion = ded.iDriverVersion;
  // The whole list goes to the engine device; only entries whose index is below kTableSize reach
  // the table, and a repeated index keeps the last entry.
  h->functions.assign(ded.pdrvfn, ded.pdrvfn + ded.c);
  for (const DRVFN& f : h->functions)
    if (f.iFunc < zwin_gdi::kTableSize) h->table[f.iFunc] = f.pfn;
  // Loading fails unless all five of these are present, so later calls use them without checking
  // for null.
  for (ULONG required : {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV, INDEX_DrvEnableSurface,
                         INDEX_DrvDisableSurface}) {
    if (!h->table[required]) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return Failed(h, "DrvEnableDriver", "a required function is missing: " + std::to_string(required));
    }
  }
  return true;
}

ZWIN_CXX bool HarnessEnable(Harness* h) {
  h->error = HarnessError();
  if (!h->driverEnabled) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Failed(h, "HarnessEnable", "no driver");
  }
  Device d;
  // Order: create-DC pre event, DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface, font queries,
  // then the post event.
  SendDocumentEvent(h, 1);  // DOCUMENTEVENT_CREATEDCPRE
  if (!EnablePdev(h, DefaultDevmode(h), &d)) return false;
  Fn<PFN_DrvCompletePDEV>(h, INDEX_DrvCompletePDEV)(d.dhpdev, d.hdev);
  // The error record and the last error are saved around teardown, whose driver calls could
  // overwrite them.
  if (!EnableSurface(h, &d)) {
    DWORD error = GetLastError();
    HarnessError e = h->error;
    DisableDevice(h, &d);
    h->error = e;
    SetLastError(error);
    return false;
  }
  Adopt(h, d);
  // GDI learns the device's own fonts.
  auto queryFont = Fn<PFN_DrvQueryFont>(h, INDEX_DrvQueryFont);
  auto queryTree = Fn<PFN_DrvQueryFontTree>(h, INDEX_DrvQueryFontTree);
  // Device faces are numbered from 1 to cFonts; a face's glyph set and kerning pairs are asked for
  // only after the face itself is queried, and every answer is ignored.
  for (ULONG face = 1; queryFont && face <= h->devinfo.cFonts; ++face) {
    ULONG_PTR id = 0;
    if (!queryFont(h->dhpdev, 0, face, &id) || !queryTree) continue;
    queryTree(h->dhpdev, 0, face, QFT_GLYPHSET, &id);
    queryTree(h->dhpdev, 0, face, QFT_KERNPAIRS, &id);
  }
  SendDocumentEvent(h, 2);  // DOCUMENTEVENT_CREATEDCPOST
  return true;
}

ZWIN_CXX bool HarnessStartDoc(Harness* h, const std::u16string& documentName) {
  h->error = HarnessError();
  if (!h->so || h->documentOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Failed(h, "StartDoc", "no surface, or a document is open");
  }
  std::vector<WCHAR> name(documentName.begin(), documentName.end());
  name.push_back(u'\0');
  DOC_INFO_1W info{name.data(), nullptr, nullptr};
  // The spooler job is opened before the driver hears of the document, and the driver gets its job
  // id; a driver refusal aborts the job.
  h->jobId = StartDocPrinterW(h->printer, 1, reinterpret_cast<LPBYTE>(&info));
  if (!h->jobId) return Failed(h, "StartDocPrinterW");
  h->documentName = documentName;
  h->documentOpen = true;
  SendDocumentEvent(h, 5);  // DOCUMENTEVENT_STARTDOC
  auto startDoc = Fn<PFN_DrvStartDoc>(h, INDEX_DrvStartDoc);
  if (startDoc && !startDoc(h->so, name.data(), h->jobId)) return AbortJob(h, "DrvStartDoc");
  SendDocumentEvent(h, 13);  // DOCUMENTEVENT_STARTDOCPOST
  return true;
}

// Null when there is no surface or creation fails; the bitmap is not zeroed, and the caller owns
// the handle.
ZWIN_CXX HSURF HarnessNewPicture(Harness* h) {
  if (!h->so) return nullptr;
  SIZEL size{static_cast<LONG>(h->gdiinfo.ulHorzRes), static_cast<LONG>(h->gdiinfo.ulVertRes)};
  // Every pixel is written by the pages drawn into it.
  HSURF handle =
      reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, h->so->iBitmapFormat, BMF_TOPDOWN | BMF_NOZEROINIT, nullptr));
  if (handle && !EngAssociateSurface(handle, h->hdev, 0)) {
    EngDeleteSurface(handle);
    handle = nullptr;
  }
  return handle;
}

ZWIN_CXX bool HarnessPage(Harness* h, const PageSpec& page, PageOutcome* outcome) {
  h->error = HarnessError();
  PageOutcome local;
  PageOutcome& out = outcome ? *outcome : local;
  out = PageOutcome();
  // A picture is made only for an open document on a bitmap or banded surface; with no outcome
  // given it is deleted before returning.
  if (h->documentOpen && h->kind != SurfaceKind::Device && h->so) {
    out.picture = HarnessNewPicture(h);
    if (!out.picture) return Failed(h, "EngCreateBitmap", "no bitmap for the page picture");
  }
  bool ok = HarnessPageInto(h, page, out.picture, &out);
  if (!outcome && local.picture) EngDeleteSurface(local.picture);
  return ok;
}

ZWIN_CXX bool HarnessPageInto(Harness* h, const PageSpec& page, HSURF pictureHandle, PageOutcome* outcome) {
  h->error = HarnessError();
  PageOutcome local;
  PageOutcome& out = outcome ? *outcome : local;
  // One result slot per operation exists even when the page fails early.
  out.ops.clear();
  out.bands.clear();
  out.picture = pictureHandle;
  out.ops.resize(page.ops.size());
  if (!h->documentOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Failed(h, "StartPage", "no document is open");
  }
  LONG width = static_cast<LONG>(h->gdiinfo.ulHorzRes), height = static_cast<LONG>(h->gdiinfo.ulVertRes);
  RECTL whole{0, 0, width, height};
  // The objects of every operation, made when it is first drawn (so GDI's
  // questions about its colours come where GDI asks them) and kept for the
  // rest of the page.
  std::vector<zwin_gdi::PreparedOp> prepared(page.ops.size());
  zwin_gdi::PlayTarget target = TargetOf(h, POINTL{0, 0}, whole);
  auto release = [&]() {
    for (auto& p : prepared) zwin_gdi::ReleaseOp(&p);
  };
  // An operation is prepared the first time its bounds meet the band being drawn, always against
  // the whole-page target, and is then played in that band and every later one; until then it is
  // skipped.
  auto playAll = [&](const zwin_gdi::PlayTarget& t) {
    for (size_t i = 0; i < prepared.size(); ++i) {
      if (!prepared[i].op) {
        RECTL b = zwin_gdi::OperationBounds(page.ops[i]);
        RECTL in{std::max(b.left, t.band.left), std::max(b.top, t.band.top), std::min(b.right, t.band.right),
                 std::min(b.bottom, t.band.bottom)};
        if (in.left >= in.right || in.top >= in.bottom) continue;
        zwin_gdi::PrepareOp(target, page.ops[i], &prepared[i], &out.ops[i]);
      }
      zwin_gdi::PlayOp(t, prepared[i], &out.ops[i]);
    }
  };
  auto startPage = Fn<PFN_DrvStartPage>(h, INDEX_DrvStartPage);
  auto sendPage = Fn<PFN_DrvSendPage>(h, INDEX_DrvSendPage);
  SURFOBJ* picture = nullptr;
  // A device surface gets no picture, even when a handle is given; a picture must match the page
  // size and pixel format.
  if (pictureHandle && h->kind != SurfaceKind::Device) {
    picture = EngLockSurface(pictureHandle);
    if (!picture || picture->sizlBitmap.cx != width || picture->sizlBitmap.cy != height ||
        picture->iBitmapFormat != h->so->iBitmapFormat) {
      if (picture) EngUnlockSurface(picture);
      release();
      SetLastError(ERROR_INVALID_PARAMETER);
      return Failed(h, "EngLockSurface", "the page picture does not fit the device's page");
    }
  }
  // Rows the bands wrote, top down; whatever they leave is erased white at
  // the end, so the picture is never cleared only to be overwritten.
  LONG written = 0;
  // written counts rows filled contiguously from the top; eraseAll is set once the rest of the
  // picture has been erased in one pass, after which rows are no longer tracked.
  bool eraseAll = false;
  auto eraseRows = [&](LONG top, LONG bottom) {
    if (!picture || top >= bottom) return;
    RECTL rows{0, top, width, bottom};
    EngEraseSurface(picture, &rows, 0xFFFFFFFFu);  // white, as a driver starts its bands
  };
  bool ok = true;
  SendDocumentEvent(h, 6);  // DOCUMENTEVENT_STARTPAGE
  // A banded surface gets DrvStartPage only when the page asks for it; every other kind always
  // gets it.
  if (h->kind != SurfaceKind::Banded || page.startPage) {
    if (startPage && !startPage(h->so)) ok = AbortJob(h, "DrvStartPage");
  }
  if (ok && h->kind == SurfaceKind::Banded) {
    auto startBanding = Fn<PFN_DrvStartBanding>(h, INDEX_DrvStartBanding);
    auto nextBand = Fn<PFN_DrvNextBand>(h, INDEX_DrvNextBand);
    POINTL origin{0, 0};
    if (!startBanding || !nextBand) {
      SetLastError(ERROR_NOT_SUPPORTED);
      ok = AbortJob(h, "DrvStartBanding");
    } else if (!startBanding(h->so, &origin)) {
      ok = AbortJob(h, "DrvStartBanding");
    }
    LONG bandW = h->so->sizlBitmap.cx, bandH = h->so->sizlBitmap.cy;
    // Band count cap against a driver that never ends the page. Example: a height of 6600 with
    // 1024-row bands allows 6 + 4 = 10 bands.
    size_t limit = static_cast<size_t>(height / std::max<LONG>(bandH, 1)) + 4;
    // An origin of (-1, -1) from the driver ends the page.
    while (ok && !(origin.x == -1 && origin.y == -1)) {
      if (out.bands.size() >= limit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        ok = AbortJob(h, "DrvNextBand");
        h->error.message = "the bands do not reach the end of the page";
        break;
      }
      out.bands.push_back(origin);
      RECTL band{origin.x, origin.y, origin.x + bandW, origin.y + bandH};
      playAll(TargetOf(h, origin, band));
      // What the band holds goes into the page picture.
      RECTL onPage;
      {
        onPage.left = std::max(band.left, LONG{0});
        onPage.top = std::max(band.top, LONG{0});
        onPage.right = std::min(band.right, width);
        onPage.bottom = std::min(band.bottom, height);
        if (picture && onPage.left < onPage.right && onPage.top < onPage.bottom) {
          // Example: full-width bands at rows 0 and 1024 leave written at 1024 and then 2048, with
          // nothing to erase in between; a band starting above written, or a narrower one, erases
          // rows [written, height) once.
          if (!eraseAll && (onPage.left != 0 || onPage.right != width || onPage.top < written)) {
            // Bands out of order or narrower than the page: clear what is left once.
            eraseRows(written, height);
            eraseAll = true;
          }
          if (!eraseAll) {
            eraseRows(written, onPage.top);
            written = onPage.bottom;
          }
          // The source point is the page rectangle's corner in band coordinates.
          POINTL from{onPage.left - origin.x, onPage.top - origin.y};
          EngCopyBits(picture, h->so, nullptr, nullptr, &onPage, &from);
        }
      }
      if (!nextBand(h->so, &origin)) ok = AbortJob(h, "DrvNextBand");
    }
    // On a banded page the end-page event follows the last band and DrvSendPage is not called.
    if (ok) SendDocumentEvent(h, 7);  // DOCUMENTEVENT_ENDPAGE
  } else if (ok) {
    playAll(target);
    if (picture) {
      POINTL from{0, 0};
      // The copy is clipped to the surface; if the surface is narrower than the page, the whole
      // picture is erased first, and rows below a shorter surface are erased at the end.
      RECTL all{0, 0, std::min(width, h->so->sizlBitmap.cx), std::min(height, h->so->sizlBitmap.cy)};
      if (all.right < width) {
        eraseRows(0, height);
        eraseAll = true;
      }
      EngCopyBits(picture, h->so, nullptr, nullptr, &all, &from);
      written = all.bottom;
    }
    SendDocumentEvent(h, 7);  // DOCUMENTEVENT_ENDPAGE
    if (sendPage && !sendPage(h->so)) ok = AbortJob(h, "DrvSendPage");
  }
  // Rows that no band or copy wrote are erased white.
  if (!eraseAll) eraseRows(written, height);
  if (picture) EngUnlockSurface(picture);
  release();
  return ok;
}

ZWIN_CXX bool HarnessEndDoc(Harness* h) {
  h->error = HarnessError();
  if (!h->documentOpen) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Failed(h, "EndDoc", "no document is open");
  }
  // The document counts as closed even if the calls below fail; EndDocPrinter runs even after
  // DrvEndDoc refuses, and the driver's error is the one reported.
  h->documentOpen = false;
  SendDocumentEvent(h, 8);  // DOCUMENTEVENT_ENDDOC
  auto endDoc = Fn<PFN_DrvEndDoc>(h, INDEX_DrvEndDoc);
  bool ok = !endDoc || endDoc(h->so, 0);
  DWORD error = GetLastError();
  BOOL spooled = EndDocPrinter(h->printer);
  if (!ok) {
    SetLastError(error);
    return Failed(h, "DrvEndDoc");
  }
  return spooled ? true : Failed(h, "EndDocPrinter");
}

ZWIN_CXX bool HarnessReset(Harness* h, const std::vector<BYTE>& devmode) {
  h->error = HarnessError();
  if (!h->dhpdev) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Failed(h, "ResetDC", "no device");
  }
  // The new device is built, reset from the old one, completed and given a surface before the old
  // one is torn down; on any failure the old device stays in use.
  Device fresh;
  if (!EnablePdev(h, devmode, &fresh)) return false;
  auto reset = Fn<PFN_DrvResetPDEV>(h, INDEX_DrvResetPDEV);
  if (reset && !reset(h->dhpdev, fresh.dhpdev)) {
    DWORD error = GetLastError();
    DisableDevice(h, &fresh);
    SetLastError(error);
    return Failed(h, "DrvResetPDEV");
  }
  Fn<PFN_DrvCompletePDEV>(h, INDEX_DrvCompletePDEV)(fresh.dhpdev, fresh.hdev);
  if (!EnableSurface(h, &fresh)) {
    HarnessError e = h->error;
    DisableDevice(h, &fresh);
    h->error = e;
    return false;
  }
  Device old = Current(h);
  DisableDevice(h, &old);
  Adopt(h, fresh);
  // Glyph modes belong to the old device, so they are cleared.
  h->glyphModes.clear();
  // An open document is restarted on the new surface under the same job id.
  if (h->documentOpen) {
    std::vector<WCHAR> name(h->documentName.begin(), h->documentName.end());
    name.push_back(u'\0');
    auto startDoc = Fn<PFN_DrvStartDoc>(h, INDEX_DrvStartDoc);
    if (startDoc && !startDoc(h->so, name.data(), h->jobId)) return AbortJob(h, "DrvStartDoc");
  }
  return true;
}

ZWIN_CXX bool HarnessDisable(Harness* h) {
  // Without a device this does nothing; otherwise the reset device record cleared by DisableDevice
  // is adopted, which empties the harness's device fields.
  if (!h->dhpdev) return true;
  SendDocumentEvent(h, 10);  // DOCUMENTEVENT_DELETEDC
  Device d = Current(h);
  DisableDevice(h, &d);
  Adopt(h, d);
  h->glyphModes.clear();
  return true;
}

ZWIN_CXX void HarnessUnload(Harness* h) {
  HarnessDisable(h);
  // Fonts are deleted, and DrvDisableDriver is called only after DrvEnableDriver succeeded; the
  // printer stays open.
  for (auto& f : h->fonts) DeleteTestFont(f.second);
  h->fonts.clear();
  if (h->module) {
    if (h->driverEnabled)
      if (auto disable = Export<PFN_DrvDisableDriver>(h->module, "DrvDisableDriver")) disable();
    FreeLibrary(h->module);
  }
  h->module = nullptr;
  h->driverEnabled = false;
  h->functions.clear();
  for (PFN& p : h->table) p = nullptr;
}

ZWIN_CXX const HarnessError& HarnessLastError(const Harness* h) { return h->error; }

ZWIN_CXX bool GetHarnessState(const Harness* h, HarnessState* state) {
  // A copy of the harness's current handles and records; false on a null argument.
  if (!h || !state) return false;
  state->module = h->module;
  state->driverVersion = h->driverVersion;
  state->printer = h->printer;
  state->hdev = h->hdev;
  state->dhpdev = h->dhpdev;
  state->hsurf = h->hsurf;
  state->surface = h->so;
  state->kind = h->kind;
  state->hooks = h->hooks;
  state->gdiinfo = h->gdiinfo;
  state->devinfo = h->devinfo;
  state->jobId = h->jobId;
  state->documentOpen = h->documentOpen;
  state->hdc = h->hdc;
  return true;
}

ZWIN_CXX bool HarnessQueryDriverInfo(Harness* h, DWORD mode, PVOID buffer, DWORD size, DWORD* needed, BOOL* result) {
  // Reached through the module's export rather than the table; false when there is no module or no
  // export, otherwise the driver's answer goes to *result.
  auto query = h->module ? Export<PFN_DrvQueryDriverInfo>(h->module, "DrvQueryDriverInfo") : nullptr;
  if (!query) return false;
  *result = query(mode, buffer, size, needed);
  return true;
}

ZWIN_CXX HANDLE HarnessIcmCreateColorTransform(Harness* h, LOGCOLORSPACEW* colourSpace, PVOID source, ULONG sourceSize,
                                               PVOID dest, ULONG destSize, PVOID target, ULONG targetSize) {
  auto create = Fn<PFN_DrvIcmCreateColorTransform>(h, INDEX_DrvIcmCreateColorTransform);
  // The device must be enabled and the driver must provide the entry; otherwise not-supported is
  // reported.
  if (!create || !h->dhpdev) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return create(h->dhpdev, colourSpace, source, sourceSize, dest, destSize, target, targetSize, 0);
}

ZWIN_CXX BOOL HarnessIcmDeleteColorTransform(Harness* h, HANDLE transform) {
  auto remove = Fn<PFN_DrvIcmDeleteColorTransform>(h, INDEX_DrvIcmDeleteColorTransform);
  if (!remove || !h->dhpdev) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return remove(h->dhpdev, transform);
}

ZWIN_CXX void SetHarnessDocumentEvent(Harness* h, PFN_DocumentEvent documentEvent) { h->documentEvent = documentEvent; }

ZWIN_CXX bool RunJob(const HarnessSetup& setup, const JobSpec& job, JobOutcome* outcome) {
  JobOutcome local;
  JobOutcome& out = outcome ? *outcome : local;
  out = JobOutcome();
  Harness* h = CreateHarness(setup);
  // Load, enable and start the document, then play pages in order, stopping at the first failure;
  // the job ends only when everything before it succeeded.
  bool ok = HarnessLoad(h) && HarnessEnable(h) && HarnessStartDoc(h, job.documentName);
  out.jobId = h->jobId;
  for (size_t i = 0; ok && i < job.pages.size(); ++i) {
    out.pages.emplace_back();
    ok = HarnessPage(h, job.pages[i], &out.pages.back());
  }
  if (ok) ok = HarnessEndDoc(h);
  // The error is copied before the harness is deleted; pictures outlive the harness and belong to
  // the caller only when an outcome was given.
  out.error = h->error;
  DeleteHarness(h);
  if (!outcome)
    for (PageOutcome& p : out.pages)
      if (p.picture) EngDeleteSurface(p.picture);
  return ok;
}

}  // namespace zwin::gdi

ZWINAPI int ExtEscape(HDC hdc, int iEscape, int cjInput, LPCSTR lpInData, int cjOutput, LPSTR lpOutData) {
  // The harness is looked up under the lock, but the driver is called without it.
  Harness* h = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Dcs().find(hdc);
    if (it != Dcs().end()) h = it->second;
  }
  // An unknown handle reports an invalid handle, negative sizes report an invalid parameter, and
  // both return -1.
  if (!h || cjInput < 0 || cjOutput < 0) {
    SetLastError(h ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return -1;
  }
  if (h->documentEvent) {
    // The printer-interface library sees the escape first.
    h->documentEvent(h->printer, hdc, DOCUMENTEVENT_ESCAPE, static_cast<ULONG>(cjInput), const_cast<LPSTR>(lpInData),
                     static_cast<ULONG>(cjOutput), lpOutData);
  }
  auto escape = h->table[INDEX_DrvEscape] ? Fn<PFN_DrvEscape>(h, INDEX_DrvEscape) : nullptr;
  // Without a driver escape or a surface the result is 0, after the printer-interface library has
  // already seen the escape.
  if (!escape || !h->so) return 0;
  return static_cast<int>(escape(h->so, static_cast<ULONG>(iEscape), static_cast<ULONG>(cjInput),
                                 const_cast<LPSTR>(lpInData), static_cast<ULONG>(cjOutput), lpOutData));
}
