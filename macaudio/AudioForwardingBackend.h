#pragma once
// AudioForwardingBackend: what the Mac-audio forwarder needs of the machinery that finds the
// receiver's AirPlay service, opens a session to it and captures the desktop's sound.

namespace tw {

class AudioForwardingBackend {
public:
    virtual ~AudioForwardingBackend() = default;
    // Whether this machine can send its audio at all.
    virtual bool isSupported() const = 0;
};

} // namespace tw
