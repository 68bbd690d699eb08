// The engine's miscellaneous built-ins: application-surface switches, the
// GUI size and display facts, device and operating-system facts, virtual
// keys, opening addresses, the release-mode switch and input recording; and
// the six read-only operating-system variables. They read their arguments
// and call display_gui.h, platform_support.h and the platform layers.
#pragma once

#include "runtime/builtin_signature.h"

void F_ApplicationSurfaceEnable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplayGetGuiWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplayGetGuiHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplaySetGuiSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DisplaySetGuiMaximise(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseRawX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DeviceMouseXToGui(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_OsIsPaused(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_OsIsNetworkConnected(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_OsGetLanguage(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_OsGetRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BslReleaseMode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_UrlOpen(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_UrlOpenExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The rows of this family in their fixed order (the "Kavo.." module, before
// the internal operators).
void KavoFunctions_Register();
// os_type, os_device, os_version, os_browser, browser_width, browser_height.
void KavoFunctions_RegisterVariables();
