/*
 * Sets up espeak-ng once and then turns each text into samples held in memory. MakeGermanVoice
 * registers CollectSamples as the callback, and Render passes it the utterance to fill. The
 * library's state is global, so destroying the voice ends it for the whole process.
 */
#include "auswertung/live/espeak_voice.hpp"

#include <espeak-ng/espeak_ng.h>

namespace rundomat::auswertung::live {
namespace {

std::string StatusText(espeak_ng_STATUS status) {
  char text[512] = {};
  espeak_ng_GetStatusCodeMessage(status, text, sizeof text);
  return text;
}

// Runs repeatedly during one synthesis, each time with the next piece; the closing call brings
// null samples and adds nothing. Returning 0 lets synthesis go on.
int CollectSamples(short* samples, int count, espeak_EVENT* events) {
  auto* utterance = static_cast<Utterance*>(events->user_data);
  if (utterance != nullptr && samples != nullptr)
    utterance->samples.insert(utterance->samples.end(), samples, samples + count);
  return 0;
}

class EspeakVoice final : public Voice {
 public:
  explicit EspeakVoice(int sampleRate) : sampleRate_(sampleRate) {}
  ~EspeakVoice() override { espeak_ng_Terminate(); }

  int SampleRate() const override { return sampleRate_; }

  Utterance Render(const std::string& text) override {
    Utterance utterance{text, {}, sampleRate_};
    // The size counts the terminating zero byte. CollectSamples writes through the pointer to this
    // local, so synthesis must be over before the return.
    espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8 | espeakENDPAUSE, nullptr,
                         &utterance);
    espeak_ng_Synchronize();
    return utterance;
  }

 private:
  int sampleRate_;
};

}  // namespace

std::unique_ptr<Voice> MakeGermanVoice(std::string& problem) {
  espeak_ng_InitializePath(nullptr);
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS status = espeak_ng_Initialize(&context);
  // Each step runs only after success so far, so `status` keeps the first failure.
  if (status == ENS_OK) status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
  if (status == ENS_OK) status = espeak_ng_SetVoiceByName("de");
  if (status == ENS_OK) status = espeak_ng_SetParameter(espeakRATE, kWordsPerMinute, 0);
  if (status != ENS_OK) {
    problem = StatusText(status);
    espeak_ng_ClearErrorContext(&context);
    espeak_ng_Terminate();
    return nullptr;
  }
  espeak_SetSynthCallback(CollectSamples);
  return std::make_unique<EspeakVoice>(espeak_ng_GetSampleRate());
}

}  // namespace rundomat::auswertung::live
