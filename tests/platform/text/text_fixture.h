// A fresh machine whose ANSI code page a test chooses.
#pragma once

#include "support/machine_fixture.h"
#include "zwin/codepage.h"
#include "zwin/errors.h"
#include "zwin/machine.h"

namespace text_test {

class ZwinTextTest : public zwin_test::MachineTest {
 protected:
  void UseAnsiCodePage(UINT cp) {
    zwin::MachineProfile p = zwin::GetMachineProfile();
    p.ansiCodePage = cp;
    zwin::SetMachineProfile(p);
  }
};

}  // namespace text_test
