/* vemudpms: an Xorg module for the tests, loaded beside the dummy driver,
 * which has no DPMS of its own: it gives the dummy's screens a DPMS hook that
 * does nothing, so that the X server offers its DPMS extension, and
 * "xset dpms force off" puts the display to sleep as it does on real
 * hardware (the server's DPMS state, its events and its wake-up on input are
 * the server's own). It wraps the dummy driver's probe, then each screen's
 * pre-initialisation, then its screen initialisation, which it follows with
 * the DPMS hook. */
#include <string.h>
#include <xorg-server.h>
#include <xf86.h>
#include <xf86Module.h>
#include <xf86Priv.h>

static Bool (*real_probe)(DriverPtr, int);
static xf86PreInitProc *real_pre_init;
static xf86ScreenInitProc *real_screen_init;

static void set_level(ScrnInfoPtr screen, int level, int flags) {
  (void)screen;
  (void)level;
  (void)flags;
}

static Bool screen_init(ScreenPtr screen, int argc, char **argv) {
  if (!real_screen_init(screen, argc, argv)) return FALSE;
  return xf86DPMSInit(screen, set_level, 0);
}

static Bool pre_init(ScrnInfoPtr screen, int flags) {
  if (!real_pre_init(screen, flags)) return FALSE;
  if (screen->ScreenInit != screen_init) {
    real_screen_init = screen->ScreenInit;
    screen->ScreenInit = screen_init;
  }
  return TRUE;
}

static Bool probe(DriverPtr driver, int flags) {
  if (!real_probe(driver, flags)) return FALSE;
  for (int i = 0; i < xf86NumScreens; ++i) {
    ScrnInfoPtr screen = xf86Screens[i];
    if (screen->PreInit && screen->PreInit != pre_init) {
      real_pre_init = screen->PreInit;
      screen->PreInit = pre_init;
    }
  }
  return TRUE;
}

static XF86ModuleVersionInfo version = {
    "vemudpms", "vemu tests", MODINFOSTRING1, MODINFOSTRING2, XORG_VERSION_CURRENT, 1, 0, 0,
    ABI_CLASS_NONE, SET_ABI_VERSION(0, 0), MOD_CLASS_NONE, {0, 0, 0, 0}};

static void *setup(void *module, void *options, int *major, int *minor) {
  (void)options;
  if (!LoadSubModule(module, "dummy", NULL, NULL, NULL, NULL, major, minor)) return NULL;
  for (int i = 0; i < xf86NumDrivers; ++i) {
    DriverPtr driver = xf86DriverList[i];
    if (driver && driver->driverName && strcmp(driver->driverName, "dummy") == 0 &&
        driver->Probe != probe) {
      real_probe = driver->Probe;
      driver->Probe = probe;
    }
  }
  return module;
}

_X_EXPORT XF86ModuleData vemudpmsModuleData = {&version, setup, NULL};
