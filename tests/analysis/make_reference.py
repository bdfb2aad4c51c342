#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the reference recording and the values numpy/scipy give for it.

Run by hand to regenerate (needs numpy and scipy):
    /usr/bin/python3 tests/analysis/make_reference.py
It writes, next to this script:
  reference_recording.csv  a 5 ms recording of 1100 samples as a download
                           file holds it (CP932 text, CR LF, 100 counts per G),
                           running over midnight;
  reference_values.json    what numpy, scipy.signal.welch and
                           scipy.signal.lfilter (with Smallwood's
                           ramp-invariant coefficients) compute from it.
The test shock_analysis_tests reads both.
"""
import json
import math
import os

import numpy as np
import scipy
import scipy.signal

HERE = os.path.dirname(os.path.abspath(__file__))
FS = 200.0
N = 1100
COUNTS_PER_G = 100
START = (2024, 6, 24, 23, 59, 58)  # runs into 2024/06/25
PSD_SEGMENT = 256
THRESHOLD = 2.0
HOLDOFF = 0.05
Q = 10.0


def lcg(seed):
    state = seed
    while True:
        state = (state * 1103515245 + 12345) % (1 << 31)
        yield (state >> 16) % 41 - 20


def make_counts():
    noise = lcg(7)
    x, y, z = [], [], []
    for i in range(N):
        t = i / FS
        nx, ny, nz = next(noise), next(noise), next(noise)
        x.append(int(math.floor(150 * math.sin(2 * math.pi * 12.5 * t) +
                                60 * math.sin(2 * math.pi * 37 * t + 0.3) + 0.5)) + nx)
        pulse = 300 * math.sin(math.pi * (i - 500) / 20) if 500 <= i <= 520 else 0.0
        y.append(int(math.floor(pulse + 0.5)) + ny // 2)
        z.append(COUNTS_PER_G + nz)
    return x, y, z


def time_text(ms):
    from datetime import datetime, timedelta
    t = datetime(*START) + timedelta(milliseconds=ms)
    return t.strftime("%Y/%m/%d %H:%M:%S.") + "%03d" % (t.microsecond // 1000)


def smallwood_srs(a, fs, freqs, q):
    dt = 1.0 / fs
    zeta = 1.0 / (2.0 * q)
    out = []
    for fn in freqs:
        wn = 2 * math.pi * fn
        wd = wn * math.sqrt(1 - zeta * zeta)
        e = math.exp(-zeta * wn * dt)
        k = wd * dt
        c = e * math.cos(k)
        sp = e * math.sin(k) / k
        b = [1 - sp, 2 * (sp - c), e * e - sp]
        den = [1, -2 * c, e * e]
        y = scipy.signal.lfilter(b, den, a)
        out.append(float(np.max(np.abs(y))))
    return out


def events(t_ms, axes, thr, holdoff):
    mag = np.sqrt(axes[0] ** 2 + axes[1] ** 2 + axes[2] ** 2)
    idx = [i for i in range(len(mag)) if mag[i] >= thr]
    spans = []
    for i in idx:
        if spans and (i == spans[-1][1] + 1 or t_ms[i] - t_ms[spans[-1][1]] < holdoff * 1000):
            spans[-1][1] = i
        else:
            spans.append([i, i])
    dt = 1.0 / FS
    result = []
    for a, b in spans:
        peaks = []
        for v in axes:
            seg = v[a:b + 1]
            peaks.append(float(seg[int(np.argmax(np.abs(seg)))]))
        k = a + int(np.argmax(mag[a:b + 1]))
        dv = [float(dt * np.sum(v[a:b + 1] - np.mean(v)) * 9.80665) for v in axes]
        result.append({"first": a, "last": b, "start": time_text(t_ms[a]), "end": time_text(t_ms[b]),
                       "peak": peaks, "vector": float(mag[k]), "peakTime": time_text(t_ms[k]), "deltaV": dv})
    return result


def main():
    x, y, z = make_counts()
    t_ms = [i * 5 for i in range(N)]
    lines = ["Start Year=2024 @1G=%d" % COUNTS_PER_G, "date time,x(G),y(G),z(G),temperature(C)"]
    temps = []
    for i in range(N):
        temp = 21.3 - 0.1 * (i // 300)
        temps.append(round(temp, 1))
        lines.append("%s,%4d,%4d,%4d,%5.1f" % (time_text(t_ms[i]), x[i], y[i], z[i], temp))
    with open(os.path.join(HERE, "reference_recording.csv"), "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode("cp932"))

    axes = [np.array(v, dtype=float) / COUNTS_PER_G for v in (x, y, z)]
    summary = {}
    for name, v in zip("xyz", axes):
        rms = float(np.sqrt(np.mean(v * v)))
        summary[name] = {"min": float(v.min()), "max": float(v.max()), "mean": float(v.mean()), "rms": rms,
                         "std": float(v.std()), "peakToPeak": float(np.ptp(v)),
                         "crest": float(np.max(np.abs(v)) / rms)}
    mag = np.sqrt(axes[0] ** 2 + axes[1] ** 2 + axes[2] ** 2)
    k = int(np.argmax(mag))

    f, pxx = [], []
    for v in axes:
        f, p = scipy.signal.welch(v, fs=FS, window="hann", nperseg=PSD_SEGMENT, noverlap=PSD_SEGMENT // 2,
                                  detrend="constant", return_onesided=True, scaling="density", average="mean")
        pxx.append(p)
    bin_hz = float(f[1] - f[0])
    grms = [float(np.sqrt(np.sum(p) * bin_hz)) for p in pxx]
    bands = []
    for kk in range(1, len(f)):
        j = int(math.floor(10 * math.log10(f[kk] / 1000.0) + 0.5))
        if not bands or bands[-1]["band"] != j:
            bands.append({"band": j, "centreHz": 1000 * 10 ** (j / 10.0), "power": [0.0, 0.0, 0.0]})
        for a in range(3):
            bands[-1]["power"][a] += float(pxx[a][kk]) * bin_hz
    for b in bands:
        b["grms"] = [math.sqrt(p) for p in b.pop("power")]
        del b["band"]

    freqs = []
    kk = 0
    while 1.0 * 2 ** (kk / 12.0) <= (FS / 8) * (1 + 1e-9):
        freqs.append(1.0 * 2 ** (kk / 12.0))
        kk += 1
    srs = [smallwood_srs(v, FS, freqs, Q) for v in axes]

    values = {
        "generator": "numpy %s, scipy %s: scipy.signal.welch(window='hann', nperseg=%d, noverlap=%d, "
                     "detrend='constant', scaling='density'); scipy.signal.lfilter with Smallwood's "
                     "ramp-invariant coefficients" % (np.__version__, scipy.__version__, PSD_SEGMENT,
                                                      PSD_SEGMENT // 2),
        "samples": N, "intervalSeconds": 1.0 / FS,
        "from": time_text(t_ms[0]), "to": time_text(t_ms[-1]),
        "axes": summary,
        "vectorPeak": {"value": float(mag[k]), "time": time_text(t_ms[k])},
        "temperature": {"min": min(temps), "max": max(temps), "mean": float(np.mean(temps))},
        "events": {"threshold": THRESHOLD, "holdoffSeconds": HOLDOFF,
                   "list": events(t_ms, axes, THRESHOLD, HOLDOFF)},
        "psd": {"segment": PSD_SEGMENT, "binHz": bin_hz, "frequencyHz": [float(v) for v in f],
                "x": [float(v) for v in pxx[0]], "y": [float(v) for v in pxx[1]], "z": [float(v) for v in pxx[2]],
                "grms": grms, "bands": bands},
        "srs": {"q": Q, "frequencyHz": freqs, "x": srs[0], "y": srs[1], "z": srs[2]},
    }
    with open(os.path.join(HERE, "reference_values.json"), "w") as out:
        json.dump(values, out, indent=1)
        out.write("\n")


if __name__ == "__main__":
    main()
