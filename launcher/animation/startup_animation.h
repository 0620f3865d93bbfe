#ifndef LAUNCHER_ANIMATION_STARTUP_ANIMATION_H_
#define LAUNCHER_ANIMATION_STARTUP_ANIMATION_H_

#include <memory>
#include <string>

namespace corvane {

class Animation;
class FilePath;

// What the splash's report ("pc_launch_animation") tells: whether a frame
// reached the screen, and the last failure's text.
struct AnimationOutcome {
  bool shown = false;
  std::string error;
};

// The start-up splash of one run. It goes up with the client's start, or
// before an update that precedes it, and stays through a failed switch for
// the current version; its window, watcher and loop are separate from its
// one report. Never fails the launch.
class StartupSplash {
 public:
  StartupSplash();
  ~StartupSplash();
  StartupSplash(const StartupSplash&) = delete;
  StartupSplash& operator=(const StartupSplash&) = delete;

  // Shows "startup_animation" of |version_dir|; true while the window is up.
  // A run shows one splash: a later call only tries again when no try got as
  // far as the picture (the version started may have the files the current
  // one lacks).
  bool Show(const FilePath& version_dir);
  bool visible() const;
  // Returns once |process| has ended, the splash drawn and answering
  // meanwhile; at once when no splash is up or the wait failed (the caller's
  // own wait follows either way).
  void WaitForProcess(void* process);
  // A consent prompt may show meanwhile: a topmost splash would hide it.
  void SetTopmost(bool topmost);
  // Plays until the client just started (|client_process|, borrowed) is
  // ready, the user closes the splash, 30 s pass, or the client ends; then
  // the window stays up for Close or the next client.
  void PlayUntilReady(void* client_process);
  // Window and watcher gone; the outcome stays for TakeOutcome.
  void Close();
  // Closes, and gives the outcome for the run's one "pc_launch_animation":
  // false when no splash was tried, or after the first call (nothing can
  // show then).
  bool TakeOutcome(AnimationOutcome* outcome);

 private:
  std::unique_ptr<Animation> animation_;
  // The last try got past Init: it is the run's splash.
  bool settled_ = false;
  bool taken_ = false;
};

}  // namespace corvane

#endif  // LAUNCHER_ANIMATION_STARTUP_ANIMATION_H_
