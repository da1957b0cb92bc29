#include "auswertung/live/audio_outputs.hpp"

#include <alsa/asoundlib.h>
#include <pcaudiolib/audio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "analysis/system_error_text.hpp"

namespace rundomat::auswertung::live {
namespace {

// Opening a device where none can exist makes the sound libraries write
// their own complaints; a device node or a sound server's socket is looked
// for first.
bool SoundCanExist() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("pcm") && name.ends_with("p")) return true;
  }
  if (std::getenv("PULSE_SERVER") != nullptr) return true;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    for (const char* socket : {"pulse/native", "pipewire-0"}) {
      if (std::filesystem::exists(std::filesystem::path(runtime) / socket, ignored)) return true;
    }
  }
  return false;
}

// ALSA reports a device it cannot open on stderr itself, line after line;
// the program says it once, in its own words.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class DeviceOutput final : public AudioOutput {
 public:
  explicit DeviceOutput(audio_object* device) : device_(device) {}
  ~DeviceOutput() override {
    audio_object_close(device_);
    audio_object_destroy(device_);
  }
  void Play(const Utterance& utterance) override {
    audio_object_write(device_, utterance.samples.data(), utterance.samples.size() * sizeof(std::int16_t));
    audio_object_drain(device_);
  }

 private:
  audio_object* device_;
};

class SilentOutput final : public AudioOutput {
 public:
  void Play(const Utterance&) override {}
};

void PutLittleEndian(std::ofstream& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void WriteWave(const std::filesystem::path& path, const Utterance& utterance) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const auto dataBytes = static_cast<std::uint32_t>(utterance.samples.size() * sizeof(std::int16_t));
  const auto rate = static_cast<std::uint32_t>(utterance.sampleRate);
  out.write("RIFF", 4);
  PutLittleEndian(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  PutLittleEndian(out, 16, 4);
  PutLittleEndian(out, 1, 2);  // PCM
  PutLittleEndian(out, 1, 2);  // mono
  PutLittleEndian(out, rate, 4);
  PutLittleEndian(out, rate * 2, 4);
  PutLittleEndian(out, 2, 2);
  PutLittleEndian(out, 16, 2);
  out.write("data", 4);
  PutLittleEndian(out, dataBytes, 4);
  for (std::int16_t sample : utterance.samples) PutLittleEndian(out, static_cast<std::uint16_t>(sample), 2);
}

// The highest call number of the NNNN.wav files in the folder, 0 for none.
int LastCallNumber(const std::filesystem::path& folder) {
  int last = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    const std::string digits = name.substr(0, name.size() - 4);
    if (name.size() < 8 || !name.ends_with(".wav") || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      continue;
    }
    last = std::max(last, std::stoi(digits));
  }
  return last;
}

// Whether a file can be made in the folder and its index appended to; the
// reason when not.
std::optional<std::string> UnwritableFolder(const std::filesystem::path& folder) {
  std::string probe = (folder / ".rundomat-probe-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) return analysis::SystemErrorText(errno);
  ::close(fd);
  ::unlink(probe.c_str());
  const std::filesystem::path index = folder / "ansagen.txt";
  std::error_code ignored;
  if (std::filesystem::exists(index, ignored) && ::access(index.c_str(), W_OK) != 0) {
    return "ansagen.txt: " + analysis::SystemErrorText(errno);
  }
  return std::nullopt;
}

// Goes on after the calls already in the folder, so that a second evening
// in the same folder keeps the first one's files and index.
class WaveFilesOutput final : public AudioOutput {
 public:
  explicit WaveFilesOutput(std::filesystem::path folder)
      : folder_(std::move(folder)), count_(LastCallNumber(folder_)) {}
  void Play(const Utterance& utterance) override {
    std::array<char, 16> name{};
    std::snprintf(name.data(), name.size(), "%04d.wav", ++count_);
    WriteWave(folder_ / name.data(), utterance);
    if (utterance.sampleRate > 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long long>(utterance.samples.size()) *
                                                            1'000'000 / utterance.sampleRate));
    }
    std::ofstream index(folder_ / "ansagen.txt", std::ios::app);
    index << name.data() << '\t' << utterance.text << '\n';
  }

 private:
  std::filesystem::path folder_;
  int count_;
};

}  // namespace

std::unique_ptr<AudioOutput> MakeDeviceOutput(int sampleRate, const std::function<void(const std::string&)>& notice) {
  if (SoundCanExist()) {
    snd_lib_error_set_handler(QuietAlsa);
    audio_object* device = create_audio_device_object(nullptr, "rundomat-auswertung", "Rundenansage");
    if (device != nullptr &&
        audio_object_open(device, AUDIO_OBJECT_FORMAT_S16LE, static_cast<std::uint32_t>(sampleRate), 1) == 0) {
      return std::make_unique<DeviceOutput>(device);
    }
    if (device != nullptr) audio_object_destroy(device);
  }
  notice("Kein Tonausgabegerät gefunden, die Ansagen bleiben stumm.");
  return std::make_unique<SilentOutput>();
}

std::unique_ptr<AudioOutput> MakeWaveFilesOutput(const std::filesystem::path& folder, std::string& problem) {
  if (const std::optional<std::string> reason = UnwritableFolder(folder)) {
    problem = "Ordner " + folder.string() + " kann nicht beschrieben werden (" + *reason + ")";
    return nullptr;
  }
  return std::make_unique<WaveFilesOutput>(folder);
}

}  // namespace rundomat::auswertung::live
