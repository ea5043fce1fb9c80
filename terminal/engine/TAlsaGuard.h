#pragma once
// The toolkit's ALSA backend, when a device fails for good (an ALSA device that goes
// through a sound server which went away, a device that answers with I/O errors), closes
// it, opens it again, and prepares the handle whether or not the new opening succeeded:
// libasound asserts on the null handle and the whole program aborts. The program defines
// snd_pcm_prepare itself, ahead of libasound in the lookup of every library it loads: a
// null handle is refused with an error (the backend then reports the device stopped with
// an open error, which the audio engine answers by closing it), every other call goes on
// to libasound. The audio engine calls alsaGuarded() so that the definition is linked in.
bool alsaGuarded();

// ALSA's "pulse" device plays on the sound server's default sink (records from its
// default source), or on a device of the server given by name as its argument, and its
// plugin connects to the server afresh at every opening. A thread that sets a name here
// has every opening of "pulse" in it made on that server device, the backend's own
// openings again included (each sound device has its thread). A name is taken only of
// the characters the server's device names are made of: letters, digits and ". _ - : @"
// (it goes into ALSA's device string); another is refused (false) and nothing is set.
// An empty name: the server's default again.
bool setAlsaPulseDevice(const char* name);
// Whether a name would be taken (see above); nothing is set.
bool alsaPulseDeviceNameOk(const char* name);
