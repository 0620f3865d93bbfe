#ifndef LAUNCHER_ANIMATION_STARTUP_ANIMATION_H_
#define LAUNCHER_ANIMATION_STARTUP_ANIMATION_H_

#include <string>

namespace corvane {

class FilePath;

// What the splash's report ("pc_launch_animation") tells: whether a frame
// reached the screen, and the last failure's text.
struct AnimationOutcome {
  bool shown = false;
  std::string error;
};

// Plays "startup_animation" of |version_dir| on this thread until the client
// signals that it is ready, its process (|client_process|, borrowed) ends,
// 30 s pass, or the user ends it. Never fails the launch; sends nothing.
AnimationOutcome PlayStartupAnimation(const FilePath& version_dir, void* client_process);

}  // namespace corvane

#endif  // LAUNCHER_ANIMATION_STARTUP_ANIMATION_H_
