#pragma once

namespace cloudhop {

// Under X11, keeps one known race in SDL's window code from ending the
// game; elsewhere does nothing. Call after the video subsystem is up.
void ForgiveX11WindowRaces();

}  // namespace cloudhop
