#!/usr/bin/env python3
"""One AirPlay benchmark run: departure gaps of the audio packets (from a tcpdump text
listing), bit-exactness of what the receiver played, and its missing-packet counts.

usage: airplay_analysis.py TONE.wav CAPTURE.raw DEPARTURES.txt RECEIVER.log
Prints one JSON object."""
import json
import re
import statistics
import sys
import wave


def gaps_ms(listing):
    times = []
    for line in open(listing):
        parts = line.split()
        if parts:
            try:
                times.append(float(parts[0]))
            except ValueError:
                pass
    gaps = sorted((b - a) * 1000 for a, b in zip(times, times[1:]))
    if not gaps:
        return {"packets": len(times)}
    pick = lambda q: gaps[min(len(gaps) - 1, int(q * len(gaps)))]
    return {"packets": len(times), "gap_p50_ms": round(pick(0.50), 3),
            "gap_p99_ms": round(pick(0.99), 3), "gap_max_ms": round(gaps[-1], 3),
            "gap_mean_ms": round(statistics.fmean(gaps), 3)}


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
    tone, capture, departures, log = sys.argv[1:5]
    out = {}
    out.update(gaps_ms(departures))
    out.update(bit_exact(tone, capture))
    out.update(receiver(log))
    print(json.dumps(out))
