#pragma once

class Log;

// Opens the default audio output device for the whole run. Writes one Error line to the
// log and answers false when no device or no sound file format is available, or when the
// default device cannot be opened.
bool InitAudio(Log* log);

// Releases the device taken by InitAudio (sounds still alive keep it open until they go).
void ShutdownAudio();
