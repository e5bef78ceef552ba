// The dialog is opened on a settings context of the printer made in this
// process, with no parent window, as the preset refresh opens its dialog.
#include "dialog_shot.h"

#include "dialogs/driver_dialog.h"
#include "glue/model_glue.h"
#include "settings/context.h"
#include "store/user_stamps_sizes.h"
#include "surface_png_writer.h"
#include "zwin/gdi/draw.h"
#include "zwin/gdi/engine.h"
#include "zwin/sheets.h"
#include "zwin/window.h"

namespace {

struct Shot {
  unsigned dialogId = 0;
  std::string path;
  bool taken = false;
  bool cancelled = false;
  int waits = 0;
  const std::vector<DialogTyping>* typed = nullptr;
  std::vector<std::string>* written = nullptr;
  std::vector<std::string>* failures = nullptr;
};

// Each idle step of the dialog's loop: once it takes input, draw and write
// it, then cancel it.
bool Step(HWND loop, void* data) {
  auto* shot = static_cast<Shot*>(data);
  if (shot->cancelled) return false;
  if (!shot->taken) {
    if ((!IsWindowEnabled(loop) || !IsWindowVisible(loop)) && ++shot->waits < 16) return true;
    // Typed as a person types: the edit's own filters and masks apply.
    for (const DialogTyping& typing : *shot->typed) {
      HWND edit = GetDlgItem(loop, static_cast<int>(typing.control));
      if (!edit) {
        shot->failures->push_back("no control " + std::to_string(typing.control) + " in the dialog");
        continue;
      }
      SetFocus(edit);
      for (char16_t c : typing.text) SendMessageW(edit, WM_CHAR, c, 0);
    }
    zwin::test::PaintWindowTree(loop);
    SURFOBJ* surface = zwin::test::LockWindowSurface(loop);
    if (surface && zelm_png::WriteSurfacePng(surface, shot->path)) shot->written->push_back(shot->path);
    else shot->failures->push_back("cannot write " + shot->path);
    if (surface) EngUnlockSurface(surface);
    shot->taken = true;
  }
  PostMessageW(loop, WM_COMMAND, IDCANCEL, 0);
  shot->cancelled = true;
  return true;
}

}  // namespace

int RunDialogShot(HANDLE printer, unsigned dialogId, const std::string& pngDir, const std::vector<DialogTyping>& typed,
                  std::vector<std::string>* written, std::vector<std::string>* failures) {
  // The page hooks of the setting modules, as the library registers them
  // when it is loaded: this process links the library's code instead.
  ZelmuiRegisterWindowHooks();
  SettingsContext* context = SettingsContextCreateWithInfo(printer, printer, CTXK_UI, nullptr, nullptr);
  if (!context) {
    failures->push_back("no settings context for the printer");
    return 1;
  }
  FixupDialogTables(context);
  if (!ContextFindPage(context, static_cast<WORD>(dialogId))) {
    SettingsContextDestroy(context, CTX_DESTROY);
    failures->push_back("dialog " + std::to_string(dialogId) + " is not a page of the printer");
    return 1;
  }
  // The chapter table as the printer's settings give it (size and entries),
  // as the chapter switch loads it before the chapter dialog opens.
  ChapterSettingsEnsureLoaded(context);
  Shot shot;
  shot.dialogId = dialogId;
  shot.path = pngDir + "/" + std::to_string(dialogId) + ".png";
  shot.written = written;
  shot.typed = &typed;
  shot.failures = failures;
  zwin::test::SetIdleHandler(&Step, &shot);
  const INT_PTR result = OpenDriverDialog(context, kDriverDialogModal, static_cast<WORD>(dialogId), nullptr);
  zwin::test::SetIdleHandler(nullptr, nullptr);
  SettingsContextDestroy(context, CTX_DESTROY);
  if (result < 0) failures->push_back("dialog " + std::to_string(dialogId) + " could not be opened");
  return shot.taken ? 0 : 1;
}
