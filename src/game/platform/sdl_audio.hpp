#pragma once

#include <cstddef>
#include <memory>

#include "game/platform/sound.hpp"

namespace cloudhop {

// SDL's default playback device, opened in its own format. Each player is
// one audio stream bound to that device, converting from the sound's format;
// SDL mixes them.
std::shared_ptr<AudioOutput> NewSDLAudioOutput();

// The most bytes handed to SDL at once (it takes an int): whole frames only.
size_t wholeFramePiece(size_t frameBytes);

}  // namespace cloudhop
