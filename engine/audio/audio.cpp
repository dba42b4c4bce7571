#include "audio/audio.h"
#include <AL/alc.h>
#include <sndfile.h>
#include "audio/audio_device.h"
#include "core/log.h"

namespace {

// The output devices the library can enumerate: a list of names, each ended by a zero
// byte, the list ended by an empty name.
bool HasOutputDevice() {
    const ALCenum which = alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT")
                              ? ALC_ALL_DEVICES_SPECIFIER
                              : ALC_DEVICE_SPECIFIER;
    const ALCchar* list = alcGetString(nullptr, which);
    return list && list[0] != '\0';
}

bool HasFileFormat() {
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
    return count > 0;
}

}  // namespace

bool InitAudio(Log* log) {
    if (!HasOutputDevice()) {
        LogMessage(log, Error) << "No available audio devices";
        return false;
    }
    if (!HasFileFormat()) {
        LogMessage(log, Error) << "No supported audio file formats";
        return false;
    }
    std::shared_ptr<AudioDevice> device = AudioDevice::OpenDefault();
    if (!device) {
        LogMessage(log, Error) << "Could not open default audio device";
        return false;
    }
    SetCurrentAudioDevice(std::move(device));
    return true;
}

void ShutdownAudio() { SetCurrentAudioDevice(nullptr); }
