#pragma once
// The toolkit's ALSA backend, when a device fails for good (an ALSA device that goes
// through a sound server which went away, a device that answers with I/O errors), closes
// it, opens it again, and prepares the handle whether or not the new opening succeeded:
// libasound asserts on the null handle and the whole program aborts. The program defines
// snd_pcm_prepare itself, ahead of libasound in the lookup of every library it loads: a
// null handle is refused with an error (the backend then reports the device stopped with
// an open error, which the ALSA device answers by closing it), every other call goes on
// to libasound unchanged. It is the only function of a library the program defines, and it
// guards ALSA's own devices only: the sound server's devices do not go through libasound.
// The ALSA devices call alsaGuarded() so that the definition is linked in.
bool alsaGuarded();
