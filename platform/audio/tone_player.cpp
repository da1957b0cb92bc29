#include "platform/audio/tone_player.hpp"

#include <SDL.h>

#include "platform/audio/quiet_stderr.hpp"
#include "platform/audio/square_wave.hpp"

namespace rundomat {

namespace {
constexpr int kSampleRate = 44100;
// Small enough that a tone starts within about 12 ms.
constexpr Uint16 kBufferSamples = 512;
}  // namespace

struct TonePlayer::Impl {
  SquareWave wave{kSampleRate};
  SDL_AudioDeviceID device = 0;
  bool subsystem = false;

  static void Callback(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<Impl*>(user);
    self->wave.Fill({reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2});
  }
};

TonePlayer::TonePlayer() : impl_(std::make_unique<Impl>()) {
  // The sound libraries under SDL report a missing sound card themselves; a
  // machine without sound is no news for the user.
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  impl_->subsystem = true;
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &Impl::Callback;
  want.userdata = impl_.get();
  // No changes allowed: SDL converts, so the wave is always made at our rate.
  impl_->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (impl_->device != 0) SDL_PauseAudioDevice(impl_->device, 0);
}

TonePlayer::~TonePlayer() {
  if (impl_->device != 0) SDL_CloseAudioDevice(impl_->device);
  if (impl_->subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool TonePlayer::available() const { return impl_->device != 0; }

void TonePlayer::Start(int frequency, double seconds) {
  if (impl_->device == 0) return;
  SDL_LockAudioDevice(impl_->device);
  impl_->wave.Start(frequency, seconds);
  SDL_UnlockAudioDevice(impl_->device);
}

}  // namespace rundomat
