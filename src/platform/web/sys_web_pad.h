// sys_web_pad.h - the browser's gamepads behind the joystick calls of sys.h
// (sys_web_pad.cpp).
#pragma once

// Once a frame (SysPollEvent): opens the pad the browser has revealed while
// none is open, and lets go of one that is gone.
void WebPadFrame();
