#include "platform/audio/tone_player.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <glob.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio/square_wave.hpp"
#include "platform/quiet_stderr.hpp"

namespace rundomat {

namespace {
constexpr int kSampleRate = 44100;
// Small enough that a tone starts within about 12 ms.
constexpr Uint16 kBufferSamples = 512;

// SDL is loaded only for the tones, so that the terminal carries its many
// libraries only where there is a device to play on. Where the window has
// linked SDL already, the same library comes back.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Where a tone could be heard: a playback device of the kernel's sound
// drivers, a sound server of this user's session, or an environment that
// names a server or an SDL driver. Elsewhere SDL and the dozens of libraries
// it brings are not loaded at all; they would only find nothing.
bool SetInEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool IsSocket(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool PlaybackDeviceNode() {
  glob_t found{};
  // pcmC<card>D<device>p; a "c" at the end is a capture device.
  const bool any = glob("/dev/snd/pcmC*D*p", GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
  globfree(&found);
  return any;
}

bool SoundMayExist() {
  if (SetInEnvironment("SDL_AUDIODRIVER") || SetInEnvironment("PULSE_SERVER")) return true;
  if (SetInEnvironment("XDG_RUNTIME_DIR")) {
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsSocket(runtime + "/pulse/native") || IsSocket(runtime + "/pipewire-0")) return true;
  }
  return PlaybackDeviceNode();
}

template <typename Function>
bool Find(void* library, const char* name, Function*& function) {
  function = reinterpret_cast<Function*>(dlsym(library, name));
  return function != nullptr;
}

// The few SDL functions the tones need, from the loaded library.
struct SdlAudio {
  void* library = nullptr;
  decltype(SDL_InitSubSystem)* InitSubSystem = nullptr;
  decltype(SDL_QuitSubSystem)* QuitSubSystem = nullptr;
  decltype(SDL_WasInit)* WasInit = nullptr;
  decltype(SDL_Quit)* Quit = nullptr;
  decltype(SDL_OpenAudioDevice)* OpenAudioDevice = nullptr;
  decltype(SDL_CloseAudioDevice)* CloseAudioDevice = nullptr;
  decltype(SDL_PauseAudioDevice)* PauseAudioDevice = nullptr;
  decltype(SDL_LockAudioDevice)* LockAudioDevice = nullptr;
  decltype(SDL_UnlockAudioDevice)* UnlockAudioDevice = nullptr;

  bool Load() {
    library = dlopen(kSdlLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) return false;
    if (Find(library, "SDL_InitSubSystem", InitSubSystem) && Find(library, "SDL_QuitSubSystem", QuitSubSystem) &&
        Find(library, "SDL_WasInit", WasInit) && Find(library, "SDL_Quit", Quit) &&
        Find(library, "SDL_OpenAudioDevice", OpenAudioDevice) &&
        Find(library, "SDL_CloseAudioDevice", CloseAudioDevice) &&
        Find(library, "SDL_PauseAudioDevice", PauseAudioDevice) &&
        Find(library, "SDL_LockAudioDevice", LockAudioDevice) &&
        Find(library, "SDL_UnlockAudioDevice", UnlockAudioDevice)) {
      return true;
    }
    Unload();
    return false;
  }

  // With nothing of SDL left running (no window), its own state goes too, so
  // no thread or hook of it outlives the library.
  void Unload() {
    if (library == nullptr) return;
    if (WasInit != nullptr && Quit != nullptr && WasInit(SDL_INIT_EVERYTHING) == 0) Quit();
    dlclose(library);
    library = nullptr;
  }
};
}  // namespace

struct TonePlayer::Impl {
  SquareWave wave{kSampleRate};
  SdlAudio sdl;
  SDL_AudioDeviceID device = 0;
  // Lets SDL go where no device opened. On its own thread: SDL's device
  // watchers end only at their next wake-up, up to a tenth of a second,
  // which the start of the program need not wait for.
  std::thread closer;

  static void Callback(void* user, Uint8* stream, int bytes) {
    auto* self = static_cast<Impl*>(user);
    self->wave.Fill({reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(bytes) / 2});
  }

  void Open() {
    if (!SoundMayExist() || !sdl.Load()) return;
    if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
      sdl.Unload();
      return;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &Impl::Callback;
    want.userdata = this;
    // No changes allowed: SDL converts, so the wave is always made at our rate.
    device = sdl.OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
      // The thread takes no signal, so the program's own handling of them
      // stays as it was.
      sigset_t all, previous;
      sigfillset(&all);
      pthread_sigmask(SIG_SETMASK, &all, &previous);
      closer = std::thread([this] { Release(); });
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      return;
    }
    sdl.PauseAudioDevice(device, 0);
  }

  void Close() {
    if (device != 0) sdl.CloseAudioDevice(device);
    device = 0;
    Release();
  }

  void Release() {
    if (sdl.library == nullptr) return;
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    sdl.Unload();
  }
};

TonePlayer::TonePlayer() : impl_(std::make_unique<Impl>()) {
  // The sound libraries under SDL report a missing sound card themselves; a
  // machine without sound is no news for the user.
  const QuietStderr quiet;
  impl_->Open();
}

TonePlayer::~TonePlayer() {
  if (impl_->closer.joinable()) {
    impl_->closer.join();
  } else {
    impl_->Close();
  }
}

bool TonePlayer::available() const { return impl_->device != 0; }

void TonePlayer::Start(int frequency, double seconds) {
  if (impl_->device == 0) return;
  impl_->sdl.LockAudioDevice(impl_->device);
  impl_->wave.Start(frequency, seconds);
  impl_->sdl.UnlockAudioDevice(impl_->device);
}

}  // namespace rundomat
