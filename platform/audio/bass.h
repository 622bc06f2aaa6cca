// The audio library calls the show makes, with their meaning: a stream played
// straight from a block of memory, a position that follows what is heard, and
// the per-channel peak level. Our own implementation: streams decoded by
// libvorbisfile (stream.h), played through an output (output.h).
#pragma once

#include "platform/win_types.h"

typedef DWORD HSTREAM;

// Stream flag: free the stream by itself when playback reaches the end.
#define BASS_STREAM_AUTOFREE 0x40000

// Error codes reported by BASS_ErrorGetCode.
enum {
    BASS_OK = 0,
    BASS_ERROR_HANDLE = 1,   // not a live stream handle
    BASS_ERROR_FORMAT = 2,   // bytes are not Ogg Vorbis
    BASS_ERROR_DEVICE = 3,   // no output device: playing into the silent sink
    BASS_ERROR_NOTINIT = 4,  // BASS_Init has not been called
    BASS_ERROR_NOSLOT = 5,   // too many streams
};

// Opens output device `device` (1: the default output) at `freq` Hz. Where no
// device can be opened, output goes to a silent sink that consumes the sound at
// real-time speed, and one diagnostic line says so. `flags`, `win` and `clsid`
// are unused.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* win, const void* clsid);
// The error code of the last call on this thread that failed.
int BASS_ErrorGetCode();
// Starts the output (the device is opened paused).
BOOL BASS_Start();
// Stops the output at once: no more sound is handed to the device.
BOOL BASS_Pause();
// Closes the device and frees every stream.
BOOL BASS_Free();

// Creates a stream decoding Ogg Vorbis straight from memory: `mem` must be
// true, `file` points at `length` bytes (from `offset`) that stay valid and
// unchanged while the stream lives; they are not copied. Returns 0 on failure.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);
// Starts playback (from the beginning, or where it was paused).
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart);
// Position heard, in bytes of 16-bit stereo at 44 100 Hz; all bits set when
// the handle is not a live stream.
QWORD BASS_ChannelGetPosition(DWORD handle);
// Bytes of the stream's format -> seconds; negative when the handle is not live.
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD position);
// Peak of each channel over about the last 20 ms heard, 0..32768: left in the
// low 16 bits, right in the high 16 bits. All bits set when the handle is not live.
DWORD BASS_ChannelGetLevel(DWORD handle);
