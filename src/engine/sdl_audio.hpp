#pragma once

#include <memory>

#include "engine/sound.hpp"

namespace cloudhop {

// SDL's default playback device, opened with the first context's format.
// Each player is one audio stream bound to that device; SDL mixes them.
std::shared_ptr<AudioOutput> NewSDLAudioOutput();

}  // namespace cloudhop
