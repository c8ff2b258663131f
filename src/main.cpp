#include "frame_loop.hpp"
#include "screens.hpp"

int main() {
    cloudhop::Screens screens;
    return cloudhop::RunFrameLoop(screens);
}
