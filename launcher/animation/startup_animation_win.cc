#include "launcher/animation/startup_animation.h"

#include <new>

#include "base/files/file_path.h"
#include "base/logging.h"
#include "launcher/animation/animation.h"

namespace corvane {

StartupSplash::StartupSplash() = default;

StartupSplash::~StartupSplash() { Close(); }

bool StartupSplash::Show(const FilePath& version_dir) {
  if (visible()) return true;
  if (settled_ || taken_) return false;
  animation_.reset();
  // The picture is never worth the launch.
  try {
    animation_ = std::make_unique<Animation>();
    settled_ = animation_->Init(version_dir.Append(kAnimationFolderName));
    if (settled_ && animation_->CreateAnimationWindow()) return true;
  } catch (const std::bad_alloc&) {
    LOG(ERROR) << "start-up animation out of memory";
    settled_ = true;
  }
  Close();
  return false;
}

bool StartupSplash::visible() const { return animation_ && animation_->window(); }

void StartupSplash::WaitForProcess(void* process) {
  // A wait that cannot answer the splash's messages leaves it frozen for the
  // caller's own wait: it goes then.
  if (visible() && !animation_->WaitForObject(static_cast<HANDLE>(process))) Close();
}

void StartupSplash::SetTopmost(bool topmost) {
  if (visible()) animation_->SetTopmost(topmost);
}

void StartupSplash::PlayUntilReady(void* client_process) {
  if (!visible()) return;
  try {
    if (animation_->WatchClient(static_cast<HANDLE>(client_process))) {
      animation_->SetTopmost(true);
      animation_->RunMessageLoop();
      // Gone without the watcher's word (drawing failed): the watcher must
      // not outlive the client's handle, which the caller closes.
      if (!visible()) Close();
    } else {
      Close();
    }
  } catch (const std::bad_alloc&) {
    LOG(ERROR) << "start-up animation out of memory";
    Close();
  }
}

void StartupSplash::Close() {
  if (animation_) animation_->Finish();
}

bool StartupSplash::TakeOutcome(AnimationOutcome* outcome) {
  if (taken_ || !animation_) return false;
  taken_ = true;
  Close();
  *outcome = {animation_->shown(), animation_->error()};
  return true;
}

}  // namespace corvane
