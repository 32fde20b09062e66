#!/usr/bin/env python3
"""One AirPlay benchmark run: departure gaps and lateness of the audio packets (from a
tcpdump capture), bit-exactness of what the receiver played, and its missing-packet counts.

usage: airplay_analysis.py TONE.wav CAPTURE.raw DEPARTURES.pcap RECEIVER.log
Prints one JSON object."""
import json
import re
import statistics
import struct
import sys
import wave


def departures(pcap_path):
    """(departure time in seconds, RTP timestamp) of every audio packet in a pcap file."""
    data = open(pcap_path, "rb").read()
    if len(data) < 24:
        return []
    magic = data[:4]
    endian = "<" if magic in (b"\xd4\xc3\xb2\xa1", b"\x4d\x3c\xb2\xa1") else ">"
    nano = magic in (b"\x4d\x3c\xb2\xa1", b"\xa1\xb2\x3c\x4d")
    link = struct.unpack(endian + "I", data[20:24])[0]
    link_bytes = {1: 14, 113: 16, 276: 20, 0: 4}.get(link, 14)
    out, at = [], 24
    while at + 16 <= len(data):
        sec, frac, caught, _ = struct.unpack(endian + "IIII", data[at:at + 16])
        frame = data[at + 16:at + 16 + caught]
        at += 16 + caught
        ip = frame[link_bytes:]
        if len(ip) < 20:
            continue
        rtp = ip[(ip[0] & 0x0F) * 4 + 8:]
        if len(rtp) >= 8:
            out.append((sec + frac / (1e9 if nano else 1e6), struct.unpack(">I", rtp[4:8])[0]))
    return out


def pick(values, q):
    return values[min(len(values) - 1, int(q * len(values)))]


def timing_ms(packets):
    """Gaps between departures, and each packet's lateness: how far behind its place on the
    stream's own timeline (its RTP timestamp at 44.1 kHz) it left, measured from the most
    punctual packet. A late wake-up shows as one late packet followed by a short gap."""
    times = [t for t, _ in packets]
    gaps = sorted((b - a) * 1000 for a, b in zip(times, times[1:]))
    if not gaps:
        return {"packets": len(times)}
    result = {"packets": len(times), "gap_p50_ms": round(pick(gaps, 0.50), 3),
              "gap_p99_ms": round(pick(gaps, 0.99), 3), "gap_max_ms": round(gaps[-1], 3),
              "gap_mean_ms": round(statistics.fmean(gaps), 3)}
    frames, behind, previous = 0, [], packets[0][1]
    for t, stamp in packets:
        frames += (stamp - previous) & 0xFFFFFFFF  # the 32-bit timestamp wraps
        previous = stamp
        behind.append(t - frames / 44100)
    first = min(behind)
    late = sorted((b - first) * 1000 for b in behind)
    result.update({"late_p50_ms": round(pick(late, 0.50), 3), "late_p99_ms": round(pick(late, 0.99), 3),
                   "late_max_ms": round(late[-1], 3),
                   "late_over_1ms": sum(1 for x in late if x > 1), "late_over_5ms": sum(1 for x in late if x > 5)})
    return result


def bit_exact(tone_path, capture_path):
    """Finds a stretch of the tone byte for byte in the capture (its start, or else its middle,
    for senders that lose the first moments), then compares every frame the capture covers.
    Frames of the tone that were never played count apart from frames played wrong."""
    with wave.open(tone_path) as w:
        tone = w.readframes(w.getnframes())
    capture = open(capture_path, "rb").read()
    frames = len(tone) // 4
    for anchor in (0, frames // 2):
        probe = tone[4 * anchor:4 * (anchor + 4096)]
        at = capture.find(probe)
        while at >= 0 and at % 4:
            at = capture.find(probe, at + 1)
        if at >= 0:
            break
    else:
        return {"bit_exact": False, "aligned": False, "frames": frames}
    start = at // 4 - anchor  # capture frame where the tone's first frame belongs
    wrong = unplayed = 0
    for i in range(frames):
        j = start + i
        if j < 0 or 4 * (j + 1) > len(capture):
            unplayed += 1
        elif capture[4 * j:4 * j + 4] != tone[4 * i:4 * i + 4]:
            wrong += 1
    return {"bit_exact": wrong == 0 and unplayed == 0, "aligned": True, "frames": frames,
            "wrong_frames": wrong, "unplayed_frames": unplayed}


def receiver(log_path):
    """The receiver's own view: frames it logged as missing (at log verbosity 3) and its
    latest statistics row (cumulative over the session, one every ~1000 packets)."""
    text = open(log_path, errors="replace").read()
    result = {"frames_reported_missing": len(re.findall(r" is missing", text))}
    names, row = None, None
    for line in text.splitlines():
        body = re.sub(r'^\s*[\d.]+\s+"[^"]*"\s*', "", line).strip()
        if "total packets, missing packets" in body:
            names = [n.strip() for n in body.split(",")]
        elif names and re.fullmatch(r"-?[\d.]+(\s*,\s*-?[\d.]+)*", body):
            values = [v.strip() for v in body.split(",")]
            if len(values) == len(names):
                row = dict(zip(names, values))
    if row:
        for key in ("total packets", "missing packets", "late packets", "too late packets", "resend requests"):
            if key in row:
                result[key.replace(" ", "_")] = int(float(row[key]))
    return result


if __name__ == "__main__":
    tone, capture, pcap, log = sys.argv[1:5]
    out = {}
    out.update(timing_ms(departures(pcap)))
    out.update(bit_exact(tone, capture))
    out.update(receiver(log))
    print(json.dumps(out))
